#include "StretchNearest.h"

#include "KernelTargets.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// GCC 12's AVX-512 headers fill unused operands with a self-initialised
// "undefined" vector, which -Wmaybe-uninitialized reports at every use.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define VELUMIO_STRETCH_VBMI 1
#endif

namespace {

using kerneltargets::CpuHasVbmi;
bool allowVbmi = true;

// Below this many destination pixels a second thread costs more to start
// than it saves.
constexpr std::int64_t kTwoThreadPixels = 1 << 20;

// Where each destination column reads: byte offsets into a source row.
// The first `wide` columns may be copied as 4 bytes (the fourth byte read
// still lies in the source row, the fourth written is overwritten by the
// next pixel); the rest, at most the last column and those that take the
// last source column, are copied as 3.
//
// With AVX-512 VBMI, a row is also cut into blocks of 21 destination pixels
// (63 bytes). Where every block's source pixels lie within 64 bytes, which
// holds whenever the picture is enlarged (neighbouring columns then take the
// same or the next source column), a block is one load, one 64-byte permute
// and one store: `block` holds each block's source offset and `lanes` its
// 64 permute indices.
constexpr int kBlockPixels = 21;

struct TColumnMap {
    std::vector<std::uint32_t> offset;
    int wide = 0;
    std::vector<std::uint32_t> block;
    std::vector<std::uint8_t> lanes;  // 64 per block
    bool blocks = false;
};

void MapBlocks(TColumnMap& map, int dw) {
    const int count = (dw + kBlockPixels - 1) / kBlockPixels;
    map.block.resize(static_cast<std::size_t>(count));
    map.lanes.assign(static_cast<std::size_t>(count) * 64, 0);
    for (int b = 0; b < count; ++b) {
        const int first = b * kBlockPixels, end = std::min(dw, first + kBlockPixels);
        const std::uint32_t base = map.offset[static_cast<std::size_t>(first)];
        if (map.offset[static_cast<std::size_t>(end - 1)] - base + 3 > 64) return;  // blocks stay off
        map.block[static_cast<std::size_t>(b)] = base;
        for (int x = first; x < end; ++x)
            for (int c = 0; c < 3; ++c)
                map.lanes[static_cast<std::size_t>(b) * 64 + 3 * (x - first) + c] =
                    static_cast<std::uint8_t>(map.offset[static_cast<std::size_t>(x)] - base + c);
    }
    map.blocks = true;
}

TColumnMap MapColumns(int dw, int sw) {
    TColumnMap map;
    map.offset.resize(static_cast<std::size_t>(dw));
    for (int x = 0; x < dw; ++x) map.offset[static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(NearestSourceIndex(x, dw, sw)) * 3;
    const std::uint32_t lastColumn = static_cast<std::uint32_t>(sw - 1) * 3;
    while (map.wide < dw - 1 && map.offset[static_cast<std::size_t>(map.wide)] < lastColumn) ++map.wide;
    if (allowVbmi && CpuHasVbmi()) MapBlocks(map, dw);
    return map;
}

#ifdef VELUMIO_STRETCH_VBMI
// The same with one permute per block. Loads and stores are masked to the
// bytes the block owns, so nothing outside the two rows is touched.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void GatherRowVbmi(const std::uint8_t* s, std::uint8_t* d,
                                                                        const TColumnMap& map, int dw) {
    const int count = static_cast<int>(map.block.size());
    const std::uint32_t sourceBytes = map.offset[static_cast<std::size_t>(dw - 1)] + 3;
    for (int b = 0; b < count; ++b) {
        const std::uint32_t base = map.block[static_cast<std::size_t>(b)];
        const std::uint32_t available = std::min<std::uint32_t>(64, sourceBytes - base);
        const __mmask64 load = available == 64 ? ~__mmask64{0} : (__mmask64{1} << available) - 1;
        const int pixels = std::min(kBlockPixels, dw - b * kBlockPixels);
        const __mmask64 store = (__mmask64{1} << (3 * pixels)) - 1;
        const __m512i from = _mm512_maskz_loadu_epi8(load, s + base);
        const __m512i lanes = _mm512_loadu_si512(map.lanes.data() + static_cast<std::size_t>(b) * 64);
        _mm512_mask_storeu_epi8(d + 3 * b * kBlockPixels, store, _mm512_permutexvar_epi8(lanes, from));
    }
}
#endif

// The hot loop: one destination row gathered from one source row.
void GatherRow(const std::uint8_t* s, std::uint8_t* d, const TColumnMap& map, int dw) {
#ifdef VELUMIO_STRETCH_VBMI
    if (map.blocks) return GatherRowVbmi(s, d, map, dw);
#endif
    const std::uint32_t* offset = map.offset.data();
    int x = 0;
    for (; x < map.wide; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, s + offset[x], 4);
        std::memcpy(d + 3 * x, &pixel, 4);
    }
    for (; x < dw; ++x) std::memcpy(d + 3 * x, s + offset[x], 3);
}

// Destination rows [y0, y1). A row that takes the same source row as the
// row above it (within this range: the row above the range may belong to
// another thread and not be written yet) is a copy of that row.
void StretchRows(const TBitmap& src, std::uint8_t* dstBase, std::ptrdiff_t dstStride, int dw, int dh,
                 const TColumnMap& map, int y0, int y1) {
    const int sw = src.Width(), sh = src.Height();
    const std::size_t rowBytes = static_cast<std::size_t>(dw) * 3;
    int previous = -1;
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* d = dstBase + static_cast<std::ptrdiff_t>(y) * dstStride;
        const int sy = NearestSourceIndex(y, dh, sh);
        if (sy == previous)
            std::memcpy(d, d - dstStride, rowBytes);
        else if (dw == sw)
            std::memcpy(d, src.ScanLine(sy), rowBytes);
        else
            GatherRow(src.ScanLine(sy), d, map, dw);
        previous = sy;
    }
}

// Fills dst (sized, pixels to be overwritten) from src.
void StretchInto(const TBitmap& src, TBitmap& dst, int threads) {
    const int dw = dst.Width(), dh = dst.Height();
    if (dst.Empty()) return;
    // Row pointers are taken here, on the calling thread, before any worker
    // starts.
    std::uint8_t* base = dst.Bits();
    const std::ptrdiff_t stride = dst.Stride();
    if (src.Empty()) {
        for (int y = 0; y < dh; ++y) std::memset(base + y * stride, 0, static_cast<std::size_t>(dw) * 3);
        return;
    }
    const TColumnMap map = MapColumns(dw, src.Width());
    const bool two = threads >= 2 && dh >= 2 && static_cast<std::int64_t>(dw) * dh >= kTwoThreadPixels;
    if (!two) {
        StretchRows(src, base, stride, dw, dh, map, 0, dh);
        return;
    }
    const int half = dh / 2;
    std::thread helper;
    try {
        helper = std::thread([&] { StretchRows(src, base, stride, dw, dh, map, half, dh); });
    } catch (const std::system_error&) {
        // No second thread to be had: one does it all, with the same bytes.
        StretchRows(src, base, stride, dw, dh, map, 0, dh);
        return;
    }
    StretchRows(src, base, stride, dw, dh, map, 0, half);
    helper.join();
}

}  // namespace

TBitmap StretchNearestLiteral(const TBitmap& src, int width, int height) {
    TBitmap dst(width, height);
    if (src.Empty()) return dst;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = src.ScanLine(NearestSourceIndex(y, height, src.Height()));
        std::uint8_t* d = dst.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = s + 3 * NearestSourceIndex(x, width, src.Width());
            d[3 * x] = p[0];
            d[3 * x + 1] = p[1];
            d[3 * x + 2] = p[2];
        }
    }
    return dst;
}

TBitmap StretchNearest(const TBitmap& src, int width, int height, int threads) {
    TBitmap dst = TBitmap::Uninitialized(width, height);
    StretchInto(src, dst, threads);
    return dst;
}

void StretchNearest(const TBitmap& src, TBitmap& dst, int threads) { StretchInto(src, dst, threads); }

bool StretchNearestVbmiAvailable() { return CpuHasVbmi(); }
void AllowStretchNearestVbmi(bool allow) { allowVbmi = allow; }
