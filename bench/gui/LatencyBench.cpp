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

const int cases = (AddLatency("SmoothOK", ShowDialog(FormSmooth), [] { FormSmooth->BtnOKClick(); },
                              "BM_SmoothFast/threads:2/real_time"),
                   AddLatency("Undo", WorkingImageChanged, [] { FormMain->BtnUndoClick(); }));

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
