// Skin smoothing speed on one 6000 x 4000 portrait-like image: the literal
// pipeline, the fast engine on one and two threads, and a plain memcpy of the
// image as the floor. Before the runs the engine's temporary memory is
// measured; after them the ratios are printed.
//
//   build/bench/velumio-bench                                  (all, about a minute)
//   build/bench/velumio-bench --benchmark_filter='Smooth|Memcpy' --benchmark_repetitions=5
//   build/bench/velumio-bench --benchmark_filter='Fast|Memcpy'   (seconds)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "Bitmap.h"
#include "SkinSmooth.h"
#include "SkinSmoothFast.h"
#include "SkinSmoothRows.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// Smooth light-to-dark gradients with a fine grain, like skin.
const TBitmap& Portrait() {
    static const TBitmap image = [] {
        TBitmap b(kWidth, kHeight);
        std::uint32_t state = 12345;
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* p = b.ScanLine(y);
            for (int x = 0; x < kWidth; ++x, p += 3) {
                state = state * 1664525u + 1013904223u;
                int grain = static_cast<int>(state >> 27) - 16;
                int base = 60 + 140 * x / kWidth + 50 * y / kHeight + grain;
                p[0] = static_cast<std::uint8_t>(std::clamp(base - 40, 0, 255));
                p[1] = static_cast<std::uint8_t>(std::clamp(base, 0, 255));
                p[2] = static_cast<std::uint8_t>(std::clamp(base + 30, 0, 255));
            }
        }
        return b;
    }();
    return image;
}

std::size_t ImageBytes(const TBitmap& b) { return static_cast<std::size_t>(b.Stride()) * b.Height(); }

// Every run starts from the same pixels; the reset is not timed.
void Reset(benchmark::State& state, TBitmap& work) {
    state.PauseTiming();
    std::memcpy(work.Bits(), Portrait().Bits(), ImageBytes(work));
    state.ResumeTiming();
}

void BM_SmoothFast(benchmark::State& state) {
    TBitmap work = Portrait();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Reset(state, work);
        SmoothPipeline(work, {}, threads);
        benchmark::DoNotOptimize(work.Bits());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes(work)));
}
BENCHMARK(BM_SmoothFast)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on each instruction set this CPU runs, for machines without the
// best one. Registered in main, once the CPU is known.
void SmoothFastOn(benchmark::State& state, const std::string& target) {
    skinsmooth::UseKernelTarget(target);
    BM_SmoothFast(state);
    skinsmooth::UseKernelTarget("");
}

void RegisterPerTarget() {
    for (const std::string& target : skinsmooth::KernelTargets())
        benchmark::RegisterBenchmark(("BM_SmoothFastOn/" + target).c_str(), SmoothFastOn, target)
            ->ArgName("threads")
            ->Arg(1)
            ->Arg(2)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}

void BM_Memcpy(benchmark::State& state) {
    const TBitmap& source = Portrait();
    TBitmap target(kWidth, kHeight);
    for (auto _ : state) {
        std::memcpy(target.Bits(), source.Bits(), ImageBytes(source));
        benchmark::DoNotOptimize(target.Bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes(source)));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

// Last, so that no fast run is measured right after its seconds of passes
// over hundreds of megabytes of copies.
void BM_SmoothLiteral(benchmark::State& state) {
    TBitmap work = Portrait();
    for (auto _ : state) {
        Reset(state, work);
        SmoothPipelineLiteral(work);
        benchmark::DoNotOptimize(work.Bits());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes(work)));
}
BENCHMARK(BM_SmoothLiteral)->Unit(benchmark::kMillisecond)->UseRealTime();

// Remembers each run's time per iteration for the ratios: the median over
// --benchmark_repetitions when given, since a shared machine's memcpy alone
// varies by a tenth from one repetition to the next.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times_[run.run_name.str()].push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        auto get = [&](const char* name) {
            auto it = times_.find(name);
            if (it == times_.end()) return 0.0;
            std::vector<double> t = it->second;
            std::sort(t.begin(), t.end());
            const std::size_t n = t.size();
            return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
        };
        const double literal = get("BM_SmoothLiteral/real_time");
        const double one = get("BM_SmoothFast/threads:1/real_time");
        const double two = get("BM_SmoothFast/threads:2/real_time");
        const double floor = get("BM_Memcpy/real_time");
        std::printf("\nRatios of median times (%d x %d):\n", kWidth, kHeight);
        if (literal > 0 && one > 0) std::printf("  literal / fast, 1 thread:  %7.1f\n", literal / one);
        if (literal > 0 && two > 0) std::printf("  literal / fast, 2 threads: %7.1f\n", literal / two);
        if (one > 0 && floor > 0) std::printf("  fast, 1 thread / memcpy:   %7.2f\n", one / floor);
        if (two > 0 && floor > 0) std::printf("  fast, 2 threads / memcpy:  %7.2f\n", two / floor);
    }

private:
    std::map<std::string, std::vector<double>> times_;
};

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The engine's working memory, seen from outside: how far one run on two
// threads raises the process's peak resident size. Done before any other run,
// so nothing freed earlier can be reused and hide an allocation.
void PrintTemporaryMemory() {
    TBitmap work = Portrait();
    const long before = PeakResidentKiB();
    SmoothPipeline(work, {}, 2);
    const long grown = PeakResidentKiB() - before;
    const double pixels = static_cast<double>(kWidth) * kHeight;
    std::printf("Fast engine, 2 threads: peak resident size grew by %ld KiB = %.3f bytes per pixel\n\n", grown,
                grown * 1024.0 / pixels);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterPerTarget();
    PrintTemporaryMemory();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
