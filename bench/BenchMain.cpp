// velumio-bench: every operation's engine against a single-thread memcpy of
// the same image, in one run.
//
//   build/bench/velumio-bench                                   (all)
//   build/bench/velumio-bench --benchmark_filter='Smooth|Memcpy' --benchmark_repetitions=5
#include "BenchSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace {

// numerator / denominator, or (numerator - subtracted) / denominator.
struct TRatio {
    // The names are matched against the run names the reporter stores, such as
    // "BM_Memcpy/real_time"; subtracted stays empty for a plain ratio.
    std::string label, numerator, denominator, subtracted;
};

// These are function-local statics, so the Add functions work from other files' namespace-scope
// initialisers whatever order those files are initialised in.
std::vector<TRatio>& Ratios() {
    static std::vector<TRatio> ratios;
    return ratios;
}

std::vector<std::function<void()>>& BeforeRuns() {
    static std::vector<std::function<void()>> work;
    return work;
}

// The destination is allocated once outside the loop, so each timed iteration copies the padded
// picture into a bitmap that already exists.
void BM_Memcpy(benchmark::State& state) {
    const TBitmap& source = Portrait();
    TBitmap target(source.Width(), source.Height());
    std::uint8_t* to = target.Bits();
    for (auto _ : state) {
        std::memcpy(to, source.Bits(), ImageBytes(source));
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes(source)));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps only per-iteration rows that ran, and drops the mean, median and deviation rows that
    // repetitions add. Each repetition adds one time under its run name, and the console table
    // still prints.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times_[run.run_name.str()].push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }

    // A ratio whose run the filter left out is skipped without a line, and the header prints
    // before the first line only. An excess ratio with 300 ms total, 200 ms part and a 20 ms
    // memcpy prints (300 - 200) / 20 = 5.00.
    void PrintRatios() const {
        bool header = false;
        for (const TRatio& r : Ratios()) {
            double n = Median(r.numerator);
            const double d = Median(r.denominator);
            if (n <= 0 || d <= 0) continue;
            if (!r.subtracted.empty()) {
                const double part = Median(r.subtracted);
                if (part <= 0) continue;
                n -= part;
            }
            if (!header) std::printf("\nRatios of median times (%d x %d):\n", kBenchWidth, kBenchHeight);
            header = true;
            std::printf("  %-58s %8.2f\n", r.label.c_str(), n / d);
        }
    }

private:
    // Returns 0 for an unknown name, which PrintRatios treats as absent. Four times 1, 2, 3, 4
    // give (2 + 3) / 2 = 2.5; five give the third.
    double Median(const std::string& name) const {
        auto it = times_.find(name);
        if (it == times_.end()) return 0.0;
        std::vector<double> t = it->second;
        std::sort(t.begin(), t.end());
        const std::size_t n = t.size();
        return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> times_;
};

}  // namespace

const TBitmap& Portrait() {
    static const TBitmap image = [] {
        TBitmap b(kBenchWidth, kBenchHeight);
        // A fixed seed makes the same picture on every run, and the top five bits of each step
        // give a grain of -16 to 15.
        std::uint32_t state = 12345;
        for (int y = 0; y < kBenchHeight; ++y) {
            std::uint8_t* p = b.ScanLine(y);
            for (int x = 0; x < kBenchWidth; ++x, p += 3) {
                state = state * 1664525u + 1013904223u;
                int grain = static_cast<int>(state >> 27) - 16;
                // The top-left starts near 60, and the bottom-right reaches 60 + 139 + 49 = 248
                // before grain, so the third byte, 30 higher, clamps at 255 there.
                int base = 60 + 140 * x / kBenchWidth + 50 * y / kBenchHeight + grain;
                p[0] = static_cast<std::uint8_t>(std::clamp(base - 40, 0, 255));
                p[1] = static_cast<std::uint8_t>(std::clamp(base, 0, 255));
                p[2] = static_cast<std::uint8_t>(std::clamp(base + 30, 0, 255));
            }
        }
        return b;
    }();
    return image;
}

// Returns 0 so the call can initialise a namespace-scope constant, which registers the line before
// main runs.
int AddRatio(std::string label, std::string numerator, std::string denominator) {
    Ratios().push_back({std::move(label), std::move(numerator), std::move(denominator), {}});
    return 0;
}

int AddExcessRatio(std::string label, std::string total, std::string part, std::string denominator) {
    Ratios().push_back({std::move(label), std::move(total), std::move(denominator), std::move(part)});
    return 0;
}

int AddBeforeRuns(std::function<void()> work) {
    BeforeRuns().push_back(std::move(work));
    return 0;
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Runs after flag parsing and before the runs, so benchmarks registered here are filtered and
    // run like the rest.
    for (const auto& work : BeforeRuns()) work();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
