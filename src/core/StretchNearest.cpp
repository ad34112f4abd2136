#include "StretchNearest.h"

#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Below this many destination pixels a second thread costs more to start
// than it saves.
constexpr std::int64_t kTwoThreadPixels = 1 << 20;

// Where each destination column reads: byte offsets into a source row.
// The first `wide` columns may be copied as 4 bytes (the fourth byte read
// still lies in the source row, the fourth written is overwritten by the
// next pixel); the rest, at most the last column and those that take the
// last source column, are copied as 3.
struct TColumnMap {
    std::vector<std::uint32_t> offset;
    int wide = 0;
};

TColumnMap MapColumns(int dw, int sw) {
    TColumnMap map;
    map.offset.resize(static_cast<std::size_t>(dw));
    for (int x = 0; x < dw; ++x) map.offset[static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(NearestSourceIndex(x, dw, sw)) * 3;
    const std::uint32_t lastColumn = static_cast<std::uint32_t>(sw - 1) * 3;
    while (map.wide < dw - 1 && map.offset[static_cast<std::size_t>(map.wide)] < lastColumn) ++map.wide;
    return map;
}

// The hot loop: one destination row gathered from one source row.
void GatherRow(const std::uint8_t* s, std::uint8_t* d, const TColumnMap& map, int dw) {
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
