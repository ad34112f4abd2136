// The batch loop: a few worker threads take the next job from a shared
// counter, so every core stays busy whatever the pictures' sizes. Only the
// report lines and the progress bar are shared, under one lock.
#include "BatchRunner.h"

#include "PhotoFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>

namespace {

class TReporter {
public:
    TReporter(std::size_t total, bool progress) : total_(total), progress_(progress) { Draw(); }
    ~TReporter() {
        if (progress_) std::fputs("\r\033[K", stderr);
    }
    // One line about a file: "velumio-cli: INPUT: message".
    void Say(const TJob& job, const std::string& message) {
        std::lock_guard lock(mutex_);
        if (progress_) std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "velumio-cli: %s: %s\n", job.input.c_str(), message.c_str());
        DrawLocked();
    }
    void Interrupted(std::size_t skipped) {
        std::lock_guard lock(mutex_);
        if (progress_) std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "velumio-cli: 已中断：%zu 个文件未处理\n", skipped);
        progress_ = false;
    }
    void Finished() {
        std::lock_guard lock(mutex_);
        ++done_;
        DrawLocked();
    }

private:
    void Draw() {
        std::lock_guard lock(mutex_);
        DrawLocked();
    }
    void DrawLocked() {
        if (!progress_) return;
        constexpr std::size_t kWidth = 30;
        std::size_t filled = total_ ? done_ * kWidth / total_ : kWidth;
        std::string bar(filled, '#');
        bar.resize(kWidth, '.');
        std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done_, total_);
        std::fflush(stderr);
    }

    std::mutex mutex_;
    std::size_t done_ = 0;
    const std::size_t total_;
    bool progress_;
};

void RunJob(const TJob& job, const std::vector<TOperationStep>& steps, TReporter& reporter) {
    // Upright as the GUI shows it, and a JPEG keeps the photo's metadata.
    std::vector<std::string> warnings;
    TPhoto photo = OpenPhoto(job.input, &warnings);
    // Opened as the GUI opens it, with what libjpeg filled in; said here
    // because nobody looks at the picture before it is written.
    for (const std::string& warning : warnings) reporter.Say(job, "警告: " + warning);
    for (const TOperationStep& step : steps) step.apply(photo.bitmap);
    // The output's extension was checked when the command line was parsed
    // (or is the input's own, which OpenPhoto has just accepted).
    SavePhoto(photo.bitmap, photo.metadata, job.output, FormatFromName(job.output).value_or(TImageFormat::Bmp));
}

}  // namespace

int RunJobs(const std::vector<TJob>& jobs, const std::vector<TOperationStep>& steps, unsigned threads, bool progress,
            const volatile std::sig_atomic_t* stop) {
    TReporter reporter(jobs.size(), progress);
    std::atomic<std::size_t> next{0};
    std::atomic<int> failed{0};
    std::atomic<std::size_t> skipped{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            if (*stop) {
                ++skipped;
                continue;
            }
            std::string error;
            try {
                RunJob(jobs[i], steps, reporter);
            } catch (const std::bad_alloc&) {
                error = "内存不足";
            } catch (const std::exception& e) {
                error = MessageWithDetail(e);
            } catch (...) {  // never let one file end the whole batch
                error = "未知错误";
            }
            if (!error.empty()) {
                ++failed;
                reporter.Say(jobs[i], error);
            }
            reporter.Finished();
        }
    };
    const std::size_t count = std::clamp<std::size_t>(jobs.size(), 1, std::max(1u, threads));
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < count; ++t) pool.emplace_back(worker);
    worker();  // the main thread is one of the workers
    for (std::thread& t : pool) t.join();
    if (skipped > 0) reporter.Interrupted(skipped);
    return failed + static_cast<int>(skipped);
}
