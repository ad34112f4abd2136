// velumio-cli: the program's operations on many files without the GUI.
#include "BatchRunner.h"

#include <cstdio>
#include <thread>

#include <unistd.h>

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
    const bool progress = options.jobs.size() > 1 && ::isatty(STDERR_FILENO);
    return RunJobs(options.jobs, options.steps, std::thread::hardware_concurrency(), progress) == 0 ? 0 : 1;
}
