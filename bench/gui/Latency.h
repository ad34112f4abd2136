// Latency of the program's commands as the user sees it: the real windows,
// offscreen, with a 6000 x 4000 working image (Portrait()), timed from the
// start of a handler to the moment every visible window has repainted.
//
// A case is one line: a name, what to do untimed before each run (show a
// dialog, set an edit box), the handler to time, and optionally the engine
// benchmark whose time the command may spend on its operation. Before each
// run the working image, BmpOpen and BmpUndo are the 6000 x 4000 picture,
// as right after opening it, and every dialog is hidden.
//
//   static const int cases = (
//       AddLatency("SharpenOK", ShowDialog(FormSharpen), [] { FormSharpen->BtnOKClick(); },
//                  "BM_SharpenFast/threads:2/real_time"),
//       ...);
//
// Each case runs as BM_Latency/<name> (its CPU column is the process's CPU
// time, both threads of an engine included) and prints, after the runs, its median
// over a single-thread memcpy of the image and, given an engine run, how many
// memcpys it spends beyond that engine's median: (latency - engine) / memcpy.
#pragma once

#include <functional>
#include <string>

class TForm;

struct TLatencyCase {
    std::function<void()> prepare;  // untimed, after the reset
    std::function<void()> act;      // timed, with the repaint after it
    std::string engineRun;          // "" = none
    // Whether the act must put a new picture on the main window (the run is
    // refused if it did not, so a handler that fails is not timed as fast).
    bool changesWorkingImage = true;
};

int AddLatency(const std::string& name, TLatencyCase latencyCase);
inline int AddLatency(const std::string& name, std::function<void()> prepare, std::function<void()> act,
                      std::string engineRun = {}, bool changesWorkingImage = true) {
    return AddLatency(name, TLatencyCase{std::move(prepare), std::move(act), std::move(engineRun), changesWorkingImage});
}

// A prepare step that shows the dialog *reference points to (the global is
// read when the step runs, after the windows exist).
template <class T>
std::function<void()> ShowDialog(T*& reference) {
    return [&reference] { reference->Show(); };
}

// The windows, created once on first use (QApplication offscreen unless
// QT_QPA_PLATFORM says otherwise); the main window is shown.
void EnsureProgram();
// Puts the 6000 x 4000 picture in place as Open would (working image, BmpOpen
// and BmpUndo all share it, the image control refitted), hides the dialogs
// and lets every pending event run.
void ResetProgram();
// Repaints every visible window now.
void RepaintWindows();
// Resident size of the process now, in bytes.
long long ResidentBytes();
