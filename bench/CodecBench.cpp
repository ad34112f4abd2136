// Codec speed on a 12-megapixel photograph-sized picture (4000 x 3000):
// what Open and Save cost, and what velumio-cli pays per file.
#include "BmpCodec.h"
#include "JpegCodec.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// Built on first call. Each byte is a gradient plus noise of -8 to 7, and x / 16, y / 12 and (x +
// y) / 28 all reach 249 at the far corner (3999 / 16, 2999 / 12, 6998 / 28).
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
    // Reports pixels, not bytes: iterations times 12,000,000, with int64 keeping the product from
    // overflowing int.
    state.SetItemsProcessed(state.iterations() * std::int64_t{Photo().Width()} * Photo().Height());
}

void BM_EncodeJpeg(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(EncodeJpeg(Photo(), 85));
    SetPixels(state);
}

void BM_DecodeJpeg(benchmark::State& state) {
    // Encoded once outside the loop, so only decoding is timed; the BMP decode benchmark does the
    // same.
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

// The same picture as a 32-bit file with 10-10-10 bit fields: every pixel
// goes through the channel widening.
void BM_DecodeBmp32BitFields(benchmark::State& state) {
    const TBitmap& photo = Photo();
    const std::size_t w = static_cast<std::size_t>(photo.Width()), h = static_cast<std::size_t>(photo.Height());
    // The file is a 14-byte file header, a 40-byte info header and three 4-byte masks, then four
    // bytes per pixel with no row padding. Fields that are not written stay zero.
    std::vector<std::uint8_t> file(14 + 40 + 12 + w * h * 4, 0);
    // Writes v least significant byte first, the byte order of BMP fields.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    // Pixel data starts at 66, and the positive height means the rows are stored bottom-up.
    put32(10, 14 + 40 + 12), put32(14, 40), put32(18, static_cast<std::uint32_t>(w)), put32(22, static_cast<std::uint32_t>(h));
    // One plane, 32 bits per pixel, and compression 3, which says the three masks that follow
    // define the channels.
    file[26] = 1, file[28] = 32, file[30] = 3;
    put32(54, 0x3FF00000), put32(58, 0x000FFC00), put32(62, 0x000003FF);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            // Picture row h - 1 - y is written first, to match the bottom-up order.
            const std::uint8_t* p = photo.ScanLine(static_cast<int>(h - 1 - y)) + 3 * x;
            // Each byte fills the top of its 10-bit field and leaves the low two bits zero. A byte
            // of 255 in the top field reads as 1020 of 1023, so the decoder must rescale every
            // channel.
            put32(66 + (y * w + x) * 4, std::uint32_t{p[2]} << 22 | std::uint32_t{p[1]} << 12 | std::uint32_t{p[0]} << 2);
        }
    for (auto _ : state) benchmark::DoNotOptimize(DecodeBmp(file));
    SetPixels(state);
}

}  // namespace

BENCHMARK(BM_EncodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp32BitFields)->Unit(benchmark::kMillisecond);
