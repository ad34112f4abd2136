// Sharpening speed on the 6000 x 4000 portrait-like image: the literal
// filter, and the fast form on one and two threads, both as the dialog runs
// it (a fresh result each pass, whose pages the kernel must fault in and
// zero first) and into a bitmap kept from the previous run (the filter
// alone).
//
//   build/bench/velumio-bench --benchmark_filter='Sharpen|Memcpy' --benchmark_repetitions=5
#include "BenchSupport.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "Bitmap.h"
#include "Sharpen.h"
#include "SharpenFast.h"
#include "KernelTargets.h"

namespace {

void BM_SharpenFast(benchmark::State& state) {
    const TBitmap& source = Portrait();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TBitmap result = Sharpen3x3Fast(source, threads);
        benchmark::DoNotOptimize(result.Bits());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes(source)));
}
BENCHMARK(BM_SharpenFast)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SharpenInto(benchmark::State& state) {
    const TBitmap& source = Portrait();
    TBitmap target(source.Width(), source.Height());
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Sharpen3x3Into(source, target, threads);
        benchmark::DoNotOptimize(target.Bits());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes(source)));
}
BENCHMARK(BM_SharpenInto)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on each instruction set this CPU runs. Registered in main, once
// the CPU is known.
void SharpenFastOn(benchmark::State& state, const std::string& target) {
    kerneltargets::Use(target);
    BM_SharpenFast(state);
    kerneltargets::Use("");
}

void RegisterPerTarget() {
    for (const std::string& target : kerneltargets::Available())
        benchmark::RegisterBenchmark(("BM_SharpenFastOn/" + target).c_str(), SharpenFastOn, target)
            ->ArgName("threads")
            ->Arg(1)
            ->Arg(2)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}

void BM_SharpenLiteral(benchmark::State& state) {
    TBitmap work = Portrait();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.Bits(), Portrait().Bits(), ImageBytes(work));
        state.ResumeTiming();
        Sharpen3x3(work);
        benchmark::DoNotOptimize(work.Bits());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes(work)));
}
BENCHMARK(BM_SharpenLiteral)->Unit(benchmark::kMillisecond)->UseRealTime();

const int registered = AddBeforeRuns(RegisterPerTarget);
const int ratios = (AddRatio("sharpening: literal / fast, 1 thread", "BM_SharpenLiteral/real_time",
                             "BM_SharpenFast/threads:1/real_time"),
                    AddRatio("sharpening: fast, 1 thread / memcpy", "BM_SharpenFast/threads:1/real_time",
                             "BM_Memcpy/real_time"),
                    AddRatio("sharpening: fast, 2 threads / memcpy", "BM_SharpenFast/threads:2/real_time",
                             "BM_Memcpy/real_time"),
                    AddRatio("sharpening: into a kept bitmap, 1 thread / memcpy", "BM_SharpenInto/threads:1/real_time",
                             "BM_Memcpy/real_time"),
                    AddRatio("sharpening: into a kept bitmap, 2 threads / memcpy",
                             "BM_SharpenInto/threads:2/real_time", "BM_Memcpy/real_time"));

}  // namespace
