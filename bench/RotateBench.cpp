// Quarter and half turns of the 6000 x 4000 picture: the literal turns and
// the fast ones on one and two threads. The Fast runs make their result
// bitmap, as the program does, so their time includes the kernel's work of
// mapping 72 MB of fresh pages; the Into runs write into one result bitmap
// kept from run to run, like BM_Memcpy, and show the copying alone.
//
//   build/bench/velumio-bench --benchmark_filter='Rotate|Memcpy' --benchmark_repetitions=5
#include "BenchSupport.h"

#include <cstdint>

#include "Bitmap.h"
#include "Rotate.h"
#include "RotateFast.h"

namespace {

template <TTurn turn>
void BM_RotateFast(benchmark::State& state) {
    const TBitmap& src = Portrait();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TBitmap turned = Turned(src, turn, threads);
        benchmark::DoNotOptimize(turned.Bits());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes(src)));
}
BENCHMARK_TEMPLATE(BM_RotateFast, TTurn::Clockwise)
    ->Name("BM_RotateQuarterFast")->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RotateFast, TTurn::HalfTurn)
    ->Name("BM_RotateHalfFast")->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

template <TTurn turn>
void BM_RotateInto(benchmark::State& state) {
    const TBitmap& src = Portrait();
    const int threads = static_cast<int>(state.range(0));
    TBitmap turned = Turned(src, turn, threads);
    for (auto _ : state) {
        TurnInto(src, turn, turned, threads);
        benchmark::DoNotOptimize(turned.Bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes(src)));
}
BENCHMARK_TEMPLATE(BM_RotateInto, TTurn::Clockwise)
    ->Name("BM_RotateQuarterInto")->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RotateInto, TTurn::HalfTurn)
    ->Name("BM_RotateHalfInto")->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The literal turns work in place on a copy; making the copy is not timed.
template <void (*Turn)(TBitmap&)>
void BM_RotateLiteral(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TBitmap work = Portrait();
        state.ResumeTiming();
        Turn(work);
        benchmark::DoNotOptimize(work.Bits());
        state.PauseTiming();
        work = TBitmap();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes(Portrait())));
}
BENCHMARK_TEMPLATE(BM_RotateLiteral, RotateClockwise)->Name("BM_RotateQuarterLiteral")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RotateLiteral, RotateHalfTurn)->Name("BM_RotateHalfLiteral")->Unit(benchmark::kMillisecond)->UseRealTime();

const int ratios = (AddRatio("quarter turn: fast, 1 thread / memcpy", "BM_RotateQuarterFast/threads:1/real_time",
                             "BM_Memcpy/real_time"),
                    AddRatio("quarter turn: fast, 2 threads / memcpy", "BM_RotateQuarterFast/threads:2/real_time",
                             "BM_Memcpy/real_time"),
                    AddRatio("half turn: fast, 1 thread / memcpy", "BM_RotateHalfFast/threads:1/real_time",
                             "BM_Memcpy/real_time"),
                    AddRatio("half turn: fast, 2 threads / memcpy", "BM_RotateHalfFast/threads:2/real_time",
                             "BM_Memcpy/real_time"),
                    AddRatio("quarter turn: into kept result, 1 thread / memcpy",
                             "BM_RotateQuarterInto/threads:1/real_time", "BM_Memcpy/real_time"),
                    AddRatio("quarter turn: into kept result, 2 threads / memcpy",
                             "BM_RotateQuarterInto/threads:2/real_time", "BM_Memcpy/real_time"),
                    AddRatio("half turn: into kept result, 1 thread / memcpy", "BM_RotateHalfInto/threads:1/real_time",
                             "BM_Memcpy/real_time"),
                    AddRatio("half turn: into kept result, 2 threads / memcpy", "BM_RotateHalfInto/threads:2/real_time",
                             "BM_Memcpy/real_time"),
                    AddRatio("quarter turn: literal / fast, 2 threads", "BM_RotateQuarterLiteral/real_time",
                             "BM_RotateQuarterFast/threads:2/real_time"),
                    AddRatio("half turn: literal / fast, 2 threads", "BM_RotateHalfLiteral/real_time",
                             "BM_RotateHalfFast/threads:2/real_time"));

}  // namespace
