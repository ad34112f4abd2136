// What the user waits for, on the 6000 x 4000 picture: each command from the
// start of its handler to the repainted windows (see Latency.h), and how many
// images the program holds after an OK on a 24-megapixel photograph.
//
//   build/bench/velumio-bench --benchmark_filter='Latency|Resident|Fast/threads:2|Memcpy' --benchmark_repetitions=5
#include "Latency.h"

#include "../BenchSupport.h"

#include "ImageFile.h"
#include "PictureDialogs.h"
#include "Unit1.h"
#include "UnitAdjust.h"
#include "UnitResize.h"
#include "UnitRotate.h"
#include "UnitSharpen.h"
#include "UnitSmooth.h"

#include <QApplication>
#include <QDir>

#include <string>

namespace {

// After an operation: the working image has pixels of its own, the snapshot
// holds the picture before it.
void WorkingImageChanged() {
    TBitmap changed = Portrait();
    changed.Detach();
    FormMain->ImgMain->SetBitmap(std::move(changed));
}

// Shows a dialog and then does something in it (untimed).
template <class T, class F>
std::function<void()> InDialog(T*& reference, F then) {
    return [&reference, then] {
        reference->Show();
        then();
    };
}

// Engines are the 2-thread runs that write a fresh bitmap (smoothing: in
// place, its fresh form being BM_SmoothedIntoNew). OK of the sharpening
// dialog only puts in place what its show computed.
const int cases = (
    AddLatency("SmoothOK", ShowDialog(FormSmooth), [] { FormSmooth->BtnOKClick(); }, "BM_SmoothFast/threads:2/real_time"),
    AddLatency("Undo", WorkingImageChanged, [] { FormMain->BtnUndoClick(); }),
    AddLatency("SharpenShow", {}, [] { FormSharpen->Show(); }, "BM_SharpenFast/threads:2/real_time", false),
    AddLatency("SharpenMore", ShowDialog(FormSharpen), [] { FormSharpen->BtnSharpenMoreClick(); },
               "BM_SharpenFast/threads:2/real_time", false),
    AddLatency("SharpenOK", ShowDialog(FormSharpen), [] { FormSharpen->BtnOKClick(); }),
    AddLatency("AdjustOK", InDialog(FormAdjust, [] {
                   FormAdjust->Edit1->SetText(QStringLiteral("20"));
                   FormAdjust->Edit2->SetText(QStringLiteral("15"));
                   FormAdjust->Edit3->SetText(QStringLiteral("30"));
               }),
               [] { FormAdjust->BtnOKClick(); }, "BM_AdjustFast/threads:2/real_time"),
    AddLatency("RotateQuarterOK", InDialog(FormRotate, [] { FormRotate->ImgBtn2Click(); }),
               [] { FormRotate->BtnOKClick(); }, "BM_RotateQuarterFast/threads:2/real_time"),
    AddLatency("RotateHalfOK", InDialog(FormRotate, [] { FormRotate->ImgBtn3Click(); }),
               [] { FormRotate->BtnOKClick(); }, "BM_RotateHalfFast/threads:2/real_time"),
    AddLatency("ResizeHalfOK", InDialog(FormResize, [] { FormResize->Edit1->SetText(QStringLiteral("3000")); }),
               [] { FormResize->BtnOKClick(); }, "BM_Resize/case:0/threads:2/real_time"));

// Chooses one file in the open dialog.
class TChooseFile : public IPictureDialogRunner {
public:
    explicit TChooseFile(QString name) : name_(std::move(name)) {}
    bool Run(TPictureDialog& dialog, QWidget*) override {
        dialog.FileName = name_;
        dialog.FilterIndex = 1;
        return true;
    }

private:
    QString name_;
};

// Resident size over the program's own state, in images of 6000 x 4000:
// from a small working image, open a 24-megapixel JPEG, smooth it twice,
// undo. Counters, not times: one run is enough.
void BM_ResidentImages(benchmark::State& state) {
    EnsureProgram();
    const std::string path = QDir::temp().filePath(QStringLiteral("velumio-bench-24mp.jpg")).toStdString();
    SavePicture(Portrait(), path, TImageFormat::Jpeg);
    TChooseFile chooser(QString::fromStdString(path));
    IPictureDialogRunner* previous = SetPictureDialogRunner(&chooser);
    const double image = static_cast<double>(ImageBytes(Portrait()));
    auto images = [&](long long from) { return static_cast<double>(ResidentBytes() - from) / image; };
    for (auto _ : state) {
        ResetProgram();
        const TBitmap small(433, 529);
        BmpOpen = small;
        BmpUndo = small;
        BmpSave = TBitmap();
        FormMain->ImgMain->SetBitmap(small);
        RepaintWindows();
        const long long base = ResidentBytes();

        FormMain->BtnOpenClick();
        RepaintWindows();
        state.counters["images_open"] = images(base);
        FormSmooth->Show();
        QApplication::processEvents();
        FormSmooth->BtnOKClick();
        RepaintWindows();
        state.counters["images_ok"] = images(base);
        FormSmooth->Show();
        QApplication::processEvents();
        FormSmooth->BtnOKClick();
        RepaintWindows();
        state.counters["images_ok2"] = images(base);
        FormMain->BtnUndoClick();
        RepaintWindows();
        state.counters["images_undo"] = images(base);
        state.counters["MB_ok"] = static_cast<double>(ResidentBytes() - base) / (1 << 20);
    }
    SetPictureDialogRunner(previous);
    std::remove(path.c_str());
}
BENCHMARK(BM_ResidentImages)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

}  // namespace
