// velumio-cli: the program's operations on many files without the GUI.
#include "BatchRunner.h"

#include "FileIO.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include <unistd.h>

namespace {

constexpr int kInterruptedExit = 128 + SIGINT;

volatile std::sig_atomic_t stopRequested = 0;

void Say(const char* text) {
    // write(2), as the only output a signal handler may make.
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// The first Ctrl-C (or termination request) lets the files being written
// finish, so no output is left half-done; a second one ends the program at
// once and removes the temporary files of the saves in progress.
void RequestStop(int) {
    if (stopRequested) {
        RemoveTemporaryFilesNow();
        ::_exit(kInterruptedExit);
    }
    stopRequested = 1;
    Say("\nvelumio-cli: 已中断：正在完成进行中的文件，不再开始新的文件；再按一次 Ctrl-C 立即停止\n");
}

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);  // the two never interrupt each other
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    TCliOptions options;
    try {
        options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "velumio-cli: %s\n运行 'velumio-cli --help' 查看用法。\n", e.what());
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
    if (!options.outputDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.outputDir, error);
        if (error) {
            std::fprintf(stderr, "velumio-cli: 无法创建文件夹 %s: %s\n", options.outputDir.c_str(), error.message().c_str());
            return 1;
        }
    }
    InstallStopHandlers();
    const bool progress = options.jobs.size() > 1 && ::isatty(STDERR_FILENO);
    const int failed = RunJobs(options.jobs, options.steps, std::thread::hardware_concurrency(), progress, &stopRequested);
    if (stopRequested) return kInterruptedExit;
    return failed == 0 ? 0 : 1;
}
