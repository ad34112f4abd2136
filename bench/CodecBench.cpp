// Codec speed on a 12-megapixel photograph-sized picture (4000 x 3000):
// what Open and Save cost, and what velumio-cli pays per file.
#include "BmpCodec.h"
#include "JpegCodec.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

const TBitmap& Photo() {
    static const TBitmap photo = [] {
        TBitmap b(4000, 3000);
        unsigned state = 12345;
        for (int y = 0; y < b.Height(); ++y) {
            std::uint8_t* row = b.ScanLine(y);
            for (int x = 0; x < b.Width(); ++x) {
                state = state * 1103515245u + 12345u;
                int noise = static_cast<int>(state >> 28) - 8;
                row[3 * x] = static_cast<std::uint8_t>(std::clamp(x / 16 + noise, 0, 255));
                row[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(y / 12 + noise, 0, 255));
                row[3 * x + 2] = static_cast<std::uint8_t>(std::clamp((x + y) / 28 + noise, 0, 255));
            }
        }
        return b;
    }();
    return photo;
}

void SetPixels(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * std::int64_t{Photo().Width()} * Photo().Height());
}

void BM_EncodeJpeg(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(EncodeJpeg(Photo(), 85));
    SetPixels(state);
}

void BM_DecodeJpeg(benchmark::State& state) {
    const std::vector<std::uint8_t> file = EncodeJpeg(Photo(), 85);
    for (auto _ : state) benchmark::DoNotOptimize(DecodeJpeg(file));
    SetPixels(state);
}

void BM_EncodeBmp(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(EncodeBmp(Photo()));
    SetPixels(state);
}

void BM_DecodeBmp(benchmark::State& state) {
    const std::vector<std::uint8_t> file = EncodeBmp(Photo());
    for (auto _ : state) benchmark::DoNotOptimize(DecodeBmp(file));
    SetPixels(state);
}

}  // namespace

BENCHMARK(BM_EncodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp)->Unit(benchmark::kMillisecond);
