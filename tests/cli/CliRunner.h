// Runs velumio-cli as a child process with a time limit, an optional memory
// limit and optionally a terminal on its standard error.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clitest {

// What one run produced: the decoded wait status and everything read from standard output and
// standard error.
struct TCliRun {
    int exitCode = -1;  // -1 when it did not exit normally
    int signal = 0;     // the signal that ended it, if any
    bool timedOut = false;
    std::string out, err;
};

struct TCliLimits {
    int seconds = 60;
    long addressSpaceMb = 0;  // 0: none
    bool terminalStderr = false;
    std::string workingDir;  // empty: the test's own
    // Called while the child runs, every few milliseconds, with its id.
    std::function<void(pid_t)> whileRunning;
};

// Reads until read returns 0 at end of file or -1. On the non-blocking descriptors RunCli passes,
// -1 also means that nothing more is waiting for now.
inline void DrainInto(int fd, std::string& into) {
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        into.append(buffer, static_cast<std::size_t>(n));
    }
}

inline TCliRun RunCli(const std::vector<std::string>& args, const TCliLimits& limits = {}) {
    TCliRun run;
    int outPipe[2], errPipe[2];
    // If this fails, or opening the terminal below fails, the run comes back with exitCode -1 and
    // no process is started. O_CLOEXEC closes these ends at exec, while dup2 in the child gives
    // descriptors 1 and 2 copies without that flag.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return run;
    int master = -1;
    std::string slaveName;
    if (limits.terminalStderr) {
        // A pseudo-terminal makes the program's standard error a terminal, which the progress bar
        // tests need.
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
        slaveName = ::ptsname(master);
    }
    std::vector<std::string> argv0 = {VELUMIO_CLI};
    argv0.insert(argv0.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers into argv0, which stays alive through the fork and the execv call.
    for (std::string& a : argv0) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        if (limits.terminalStderr) {
            int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
            ::dup2(slave, 2);
        } else {
            ::dup2(errPipe[1], 2);
        }
        // 126 for a failed chdir and 127 for a failed exec keep those cases apart from the codes
        // the tests expect.
        if (!limits.workingDir.empty() && ::chdir(limits.workingDir.c_str()) != 0) ::_exit(126);
        int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        if (limits.addressSpaceMb > 0) {
            // The limit in megabytes, shifted left by 20 into bytes, is set as both the soft and
            // the hard limit.
            rlimit r{static_cast<rlim_t>(limits.addressSpaceMb) << 20, static_cast<rlim_t>(limits.addressSpaceMb) << 20};
            ::setrlimit(RLIMIT_AS, &r);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The parent has closed its write ends, so reads see end of file once the child is gone. With
    // a terminal, standard error is read from the master side.
    int readErr = limits.terminalStderr ? master : errPipe[0];
    ::fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(readErr, F_SETFL, O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
    int status = 0;
    for (;;) {
        DrainInto(outPipe[0], run.out);
        DrainInto(readErr, run.err);
        // Polled without blocking, so output keeps being drained and a full pipe cannot stall the
        // child.
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (limits.whileRunning) limits.whileRunning(pid);
        // On timeout the child is killed and reaped, so status reports SIGKILL and exitCode stays
        // -1.
        if (std::chrono::steady_clock::now() > deadline) {
            run.timedOut = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Picks up output written between the last drain and the exit.
    DrainInto(outPipe[0], run.out);
    DrainInto(readErr, run.err);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    if (master >= 0) ::close(master);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

}  // namespace clitest
