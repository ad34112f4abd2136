// Skin smoothing speed on the 6000 x 4000 portrait-like image: the literal
// pipeline, the fast engine on one and two threads and on each instruction
// set the CPU runs. Before the runs the engine's temporary memory is
// measured.
//
//   build/bench/velumio-bench --benchmark_filter='Smooth|Memcpy' --benchmark_repetitions=5
//   build/bench/velumio-bench --benchmark_filter='Fast|Memcpy'   (seconds)
//   build/bench/velumio-bench --benchmark_filter='SmoothFastOn/AVX2|Memcpy' --benchmark_repetitions=5
#include "BenchSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Bitmap.h"
#include "SkinSmooth.h"
#include "SkinSmoothFast.h"
#include "SkinSmoothRows.h"

namespace {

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

// As the dialog's OK runs it: from the unchanged picture into a fresh bitmap,
// whose allocation and first touch are part of the time.
void BM_SmoothedIntoNew(benchmark::State& state) {
    const TBitmap& source = Portrait();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TBitmap result = Smoothed(source, {}, threads);
        benchmark::DoNotOptimize(result.Bits());
        state.PauseTiming();
        result = TBitmap();  // its release belongs to whatever replaces it, not here
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes(source)));
}
BENCHMARK(BM_SmoothedIntoNew)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// The engine's working memory, seen from outside: how far one run on two
// threads raises the process's peak resident size. Done before any other run,
// so nothing freed earlier can be reused and hide an allocation.
void PrintTemporaryMemory() {
    TBitmap work = Portrait();
    work.Bits();  // a copy shares the picture's buffer until written: take its own first, outside the measure
    const long before = PeakResidentKiB();
    SmoothPipeline(work, {}, 2);
    const long grown = PeakResidentKiB() - before;
    const double pixels = static_cast<double>(kBenchWidth) * kBenchHeight;
    std::printf("Fast engine, 2 threads: peak resident size grew by %ld KiB = %.3f bytes per pixel\n\n", grown,
                grown * 1024.0 / pixels);
}

const int registered = AddBeforeRuns([] {
    PrintTemporaryMemory();
    RegisterPerTarget();
});
const int ratios = (AddRatio("smoothing: literal / fast, 1 thread", "BM_SmoothLiteral/real_time",
                             "BM_SmoothFast/threads:1/real_time"),
                    AddRatio("smoothing: literal / fast, 2 threads", "BM_SmoothLiteral/real_time",
                             "BM_SmoothFast/threads:2/real_time"),
                    AddRatio("smoothing: fast, 1 thread / memcpy", "BM_SmoothFast/threads:1/real_time",
                             "BM_Memcpy/real_time"),
                    AddRatio("smoothing: fast, 2 threads / memcpy", "BM_SmoothFast/threads:2/real_time",
                             "BM_Memcpy/real_time"),
                    AddExcessRatio("smoothing into a new bitmap, 2 threads: memcpys beyond in place",
                                   "BM_SmoothedIntoNew/threads:2/real_time", "BM_SmoothFast/threads:2/real_time",
                                   "BM_Memcpy/real_time"),
                    // Most desktop CPUs have AVX2 and no AVX-512: the figure that matters to most users.
                    AddRatio("smoothing: fast on AVX2, 1 thread / memcpy", "BM_SmoothFastOn/AVX2/threads:1/real_time",
                             "BM_Memcpy/real_time"),
                    AddRatio("smoothing: fast on AVX2, 2 threads / memcpy", "BM_SmoothFastOn/AVX2/threads:2/real_time",
                             "BM_Memcpy/real_time"));

}  // namespace
