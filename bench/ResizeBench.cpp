// Nearest-neighbour stretch speed, shrinking and enlarging, against a
// single-thread memcpy of the larger of the two pictures:
//
//   shrink  6000 x 4000 -> 3000 x 2000   (floor: BM_Memcpy, the 6000 x 4000 picture)
//   enlarge 2000 x 1333 -> 6000 x 4000   (floor: BM_Memcpy)
//   enlarge 6000 x 4000 -> 9000 x 6000   (floor: BM_MemcpyResizeLarge, 9000 x 6000)
//
// BM_ResizeInto writes into a destination that is already there (the work
// itself; BM_ResizeIntoPlain the same without the AVX-512 VBMI permutes);
// BM_Resize makes a fresh bitmap each time, as OK does, so it also pays for
// the kernel handing over new, zeroed pages.
//
//   build/bench/velumio-bench --benchmark_filter='Resize|Memcpy' --benchmark_repetitions=5
#include "BenchSupport.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "Bitmap.h"
#include "StretchNearest.h"

namespace {

struct TResizeCase {
    int sw, sh, dw, dh;
};
constexpr TResizeCase kCases[] = {
    {kBenchWidth, kBenchHeight, 3000, 2000},
    {2000, 1333, kBenchWidth, kBenchHeight},
    {kBenchWidth, kBenchHeight, 9000, 6000},
};

// The source of a case: the shared picture, or a reduction of it.
const TBitmap& Source(int index) {
    static const TBitmap small = StretchNearest(Portrait(), kCases[1].sw, kCases[1].sh);
    return kCases[index].sw == kBenchWidth ? Portrait() : small;
}

void SetBytes(benchmark::State& state, const TResizeCase& c) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * c.dw * c.dh * 3);
}

void BM_ResizeInto(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
    const TResizeCase& c = kCases[index];
    const TBitmap& src = Source(index);
    TBitmap dst = StretchNearest(src, c.dw, c.dh, threads);  // its pages are in place before timing
    for (auto _ : state) {
        StretchNearest(src, dst, threads);
        benchmark::DoNotOptimize(dst.Bits());
        benchmark::ClobberMemory();
    }
    SetBytes(state, c);
}
BENCHMARK(BM_ResizeInto)
    ->ArgNames({"case", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same without the byte-permute gather, for CPUs without AVX-512 VBMI.
void BM_ResizeIntoPlain(benchmark::State& state) {
    AllowStretchNearestVbmi(false);
    BM_ResizeInto(state);
    AllowStretchNearestVbmi(true);
}
BENCHMARK(BM_ResizeIntoPlain)
    ->ArgNames({"case", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Resize(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
    const TResizeCase& c = kCases[index];
    const TBitmap& src = Source(index);
    for (auto _ : state) {
        TBitmap dst = StretchNearest(src, c.dw, c.dh, threads);
        benchmark::DoNotOptimize(dst.Bits());
        state.PauseTiming();  // freeing is not the stretch's work
        dst = TBitmap();
        state.ResumeTiming();
    }
    SetBytes(state, c);
}
BENCHMARK(BM_Resize)
    ->ArgNames({"case", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor of the enlarging case whose result is larger than the shared
// picture: a single-thread memcpy of 9000 x 6000.
void BM_MemcpyResizeLarge(benchmark::State& state) {
    const TBitmap source = StretchNearest(Portrait(), kCases[2].dw, kCases[2].dh);
    TBitmap target(source.Width(), source.Height());
    for (auto _ : state) {
        std::memcpy(target.Bits(), source.Bits(), ImageBytes(source));
        benchmark::DoNotOptimize(target.Bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes(source)));
}
BENCHMARK(BM_MemcpyResizeLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

const char* FloorOf(int index) { return index == 2 ? "BM_MemcpyResizeLarge/real_time" : "BM_Memcpy/real_time"; }

const int ratios = [] {
    const char* names[] = {"shrink 6000x4000 -> 3000x2000", "enlarge 2000x1333 -> 6000x4000",
                           "enlarge 6000x4000 -> 9000x6000"};
    for (int i = 0; i < 3; ++i)
        for (int threads : {1, 2}) {
            const std::string args = "/case:" + std::to_string(i) + "/threads:" + std::to_string(threads) + "/real_time";
            for (const char* form : {"BM_ResizeInto", "BM_Resize"})
                AddRatio(std::string(form) + " " + names[i] + ", " + std::to_string(threads) + " thread" +
                             (threads == 2 ? "s" : "") + " / memcpy of the larger",
                         form + args, FloorOf(i));
        }
    return 0;
}();

}  // namespace
