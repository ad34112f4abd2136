// velumio-cli: the program's operations on many files without the GUI.
#include "BatchRunner.h"

#include <csignal>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

// The first Ctrl-C (or termination request) lets the files being written
// finish, so no output and no temporary file is left half-done; a second
// one ends the program at once.
void RequestStop(int) { stopRequested = 1; }

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    TCliOptions options;
    try {
        options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "velumio-cli: %s\nTry 'velumio-cli --help' for more information.\n", e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("velumio-cli %s\n", VELUMIO_VERSION);
        return 0;
    }
    InstallStopHandlers();
    const bool progress = options.jobs.size() > 1 && ::isatty(STDERR_FILENO);
    const int failed = RunJobs(options.jobs, options.steps, std::thread::hardware_concurrency(), progress, &stopRequested);
    return failed == 0 ? 0 : 1;
}
