// Brightness, contrast and saturation on the 6000 x 4000 portrait-like image,
// as the adjustment dialog's OK applies them: the three literal steps one
// after another, and the fused pass on one and two threads. The fused pass
// writes a fresh bitmap each run, as OK does, so its time includes
// allocating and first touching the result.
//
//   build/bench/velumio-bench --benchmark_filter='AdjustLiteral|AdjustFast/|BM_Memcpy/' --benchmark_repetitions=5
//   build/bench/velumio-bench --benchmark_filter='AdjustFastOn'   (each instruction set)
#include "BenchSupport.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "Adjust.h"
#include "AdjustFast.h"
#include "Bitmap.h"
#include "SkinSmoothRows.h"  // the instruction-set switch shared by all kernels

namespace {

// Values away from every clamp for most pixels, so no shortcut could skip work.
constexpr int kBrightness = 12, kContrast = 25, kSaturation = 30;

void BM_AdjustLiteral(benchmark::State& state) {
    TBitmap work = Portrait();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.Bits(), Portrait().Bits(), ImageBytes(work));
        state.ResumeTiming();
        AdjustLiteral(work, kBrightness, kContrast, kSaturation);
        benchmark::DoNotOptimize(work.Bits());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes(work)));
}
BENCHMARK(BM_AdjustLiteral)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AdjustFast(benchmark::State& state) {
    const TBitmap& source = Portrait();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TBitmap result = AdjustFast(source, kBrightness, kContrast, kSaturation, threads);
        benchmark::DoNotOptimize(result.Bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes(source)));
}
BENCHMARK(BM_AdjustFast)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on each instruction set this CPU runs ("AVX512_VBMI" is the
// hand-written kernel), for machines without the best one.
void AdjustFastOn(benchmark::State& state, const std::string& target) {
    skinsmooth::UseKernelTarget(target);
    BM_AdjustFast(state);
    skinsmooth::UseKernelTarget("");
}

const int perTarget = AddBeforeRuns([] {
    for (const std::string& target : skinsmooth::KernelTargets())
        benchmark::RegisterBenchmark(("BM_AdjustFastOn/" + target).c_str(), AdjustFastOn, target)
            ->ArgName("threads")
            ->Arg(1)
            ->Arg(2)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
});

const int ratios = (AddRatio("adjust: literal / fused, 2 threads", "BM_AdjustLiteral/real_time",
                             "BM_AdjustFast/threads:2/real_time"),
                    AddRatio("adjust: fused, 1 thread / memcpy", "BM_AdjustFast/threads:1/real_time",
                             "BM_Memcpy/real_time"),
                    AddRatio("adjust: fused, 2 threads / memcpy (goal <= 2.5)", "BM_AdjustFast/threads:2/real_time",
                             "BM_Memcpy/real_time"));

}  // namespace
