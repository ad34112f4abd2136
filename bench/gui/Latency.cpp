/*
 * Times the real program's commands on Qt's offscreen platform, from the action until every
 * visible window has repainted. EnsureProgram builds the application and forms once and counts
 * error boxes instead of showing them. Each case that AddLatency registers runs through
 * RunLatency: an untimed reset to the portrait and the case's preparation, then the timed action
 * and a synchronous repaint. A run stops with an error when the handler reported one or when the
 * main picture was not redrawn.
 */
#include "Latency.h"

#include "../BenchSupport.h"

#include "Application.h"
#include "ErrorBox.h"
#include "PanelFitting.h"
#include "Unit1.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Errors go to stderr and fail the run instead of opening a modal box;
// notices are dropped.
class TPrintedErrors : public IErrorReporter {
public:
    void ShowError(const std::string& text) override {
        std::fprintf(stderr, "error box: %s\n", text.c_str());
        ++count;
    }
    void ShowMessage(const std::string&) override {}  // the resize dialog's notice, at every OK
    int count = 0;
};

TPrintedErrors& Errors() {
    static TPrintedErrors errors;
    return errors;
}

void RunLatency(benchmark::State& state, const TLatencyCase& c) {
    EnsureProgram();
    const int errorsBefore = Errors().count;
    for (auto _ : state) {
        state.PauseTiming();
        ResetProgram();
        if (c.prepare) c.prepare();
        QApplication::processEvents();
        // The render count before the action; a case that changes the working image must raise it.
        const int rendered = FormMain->ImgMain->RenderCount();
        state.ResumeTiming();

        c.act();
        // repaint draws at once instead of queuing, so the drawing falls inside the timed span.
        RepaintWindows();

        state.PauseTiming();
        if (Errors().count != errorsBefore) {
            state.SkipWithError("the handler reported an error");
            break;
        }
        if (c.changesWorkingImage && FormMain->ImgMain->RenderCount() == rendered) {
            state.SkipWithError("the main window's picture was not redrawn");
            break;
        }
        state.ResumeTiming();
    }
}

}  // namespace

int AddLatency(const std::string& name, TLatencyCase latencyCase) {
    const std::string run = "BM_Latency/" + name;
    benchmark::RegisterBenchmark(run.c_str(), [latencyCase](benchmark::State& state) { RunLatency(state, latencyCase); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()  // the CPU column: the work of all threads
        ->UseRealTime();
    // When both process CPU time and real time are requested, the library adds these two suffixes
    // to the run name, and the reporter keys its times by that name.
    const std::string reported = run + "/process_time/real_time";
    AddRatio("latency: " + name + " / memcpy", reported, "BM_Memcpy/real_time");
    if (!latencyCase.engineRun.empty())
        AddExcessRatio("latency: " + name + ", memcpys beyond its engine", reported, latencyCase.engineRun,
                       "BM_Memcpy/real_time");
    return 0;
}

// The offscreen platform cannot raise a window and says so at every show;
// the runs would drown in it.
static QtMessageHandler previousHandler = nullptr;

static void QuietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Drops only messages that start with this text; every other message goes to the handler
    // installed before.
    if (message.startsWith(QStringLiteral("This plugin does not support"))) return;
    if (previousHandler) previousHandler(type, context, message);
}

void EnsureProgram() {
    if (FormMain) return;
    previousHandler = qInstallMessageHandler(QuietPlatform);
    // Set before the QApplication exists, and only when the caller has chosen no platform.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because QApplication keeps using argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "velumio-bench";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends, like the program's own.
    new QApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velumio"));
    // Set before the forms are created, so an error raised while creating them is counted too.
    SetErrorReporter(&Errors());
    CreateForms();
    FormMain->show();
    QApplication::processEvents();
}

void ResetProgram() {
    // Hides dialogs a previous case left open, so the next case does not time their repaint.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != FormMain) window->hide();
    const TBitmap& picture = Portrait();
    BmpOpen = picture;
    BmpUndo = picture;
    FitImageToPanel(*FormMain->FlatPanel2, *FormMain->ImgMain, picture.Width(), picture.Height());
    FormMain->ImgMain->SetBitmap(picture);
    RepaintWindows();
    QApplication::processEvents();
}

void RepaintWindows() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) window->repaint();
}

long long ResidentBytes() {
    long long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    // The second field of statm is resident pages; if the file cannot be read or parsed, the
    // result is 0.
    return resident * sysconf(_SC_PAGESIZE);
}
