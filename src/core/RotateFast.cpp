// The fast turns and mirrors (see RotateFast.h). Every operation maps whole
// rows or tiles of the destination onto the source; the hot loops are
// rotate::GatherTile (quarter turns and diagonal mirrors) and
// rotate::ReverseRow (half turn, left-right mirror), both in
// RotateKernels.cpp.
#include "RotateFast.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

#include "RotateRows.h"

namespace {

// A tile is kTileRows destination rows (source columns) by kTileColumns
// destination columns (source rows): 64 source rows of 1536 bytes are read
// and 512 destination rows get 192 bytes each, 96 KB either way, so both stay
// in L2 while the tile is copied and every cache line is fetched once.
// Measured on the 6000 x 4000 bench picture against 64 x 64, 256 x 32,
// 256 x 64 and 128 x 128 tiles, this was the fastest by a little.
constexpr int kTileRows = 512;
constexpr int kTileColumns = 64;
// Rows a thread takes at a time in the row-wise operations.
constexpr int kRowsPerStretch = 32;
// Below this many pixels a second thread costs more than it saves.
constexpr std::int64_t kTwoThreadPixels = 1 << 20;

bool SwapsSides(TTurn turn) {
    return turn == TTurn::Clockwise || turn == TTurn::CounterClockwise || turn == TTurn::Transpose ||
           turn == TTurn::Transverse;
}

// Runs work(begin, end) over [0, n) in stretches of `grain`, on two threads
// when wanted. The threads take stretches from a shared counter rather than
// a half each, so when the machine takes one core away for a while the other
// carries on with the rest instead of waiting for it at the end. Falls back
// to one thread when no second one can be had (same bytes either way).
template <class Work>
void Split(int n, int grain, bool twoThreads, const Work& work) {
    if (!twoThreads || n < 2 * grain) {
        work(0, n);
        return;
    }
    std::atomic<int> next{0};
    auto run = [&] {
        for (int begin; (begin = next.fetch_add(grain, std::memory_order_relaxed)) < n;)
            work(begin, std::min(n, begin + grain));
    };
    std::thread helper;
    try {
        helper = std::thread(run);
    } catch (const std::system_error&) {
        // No second thread: this one takes every stretch.
    }
    run();
    if (helper.joinable()) helper.join();
}

// The tile that holds the source's very last pixel: 3-byte loads, so
// nothing past the buffer is read (GatherTile reads a byte past each pixel).
void CopyTileExact(const std::uint8_t* first, std::ptrdiff_t colStep, std::ptrdiff_t rowStep, std::uint8_t* dst,
                   std::ptrdiff_t dstStride, int columns, int rows) {
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* s = first + r * rowStep;
        std::uint8_t* d = dst + r * dstStride;
        for (int c = 0; c < columns; ++c, s += colStep) std::memcpy(d + 3 * c, s, 3);
    }
}

// Destination column c comes from source row c (H-1-c when flipRows),
// destination row r from source column r (W-1-r when flipColumns).
void Transpose(const TBitmap& src, TBitmap& dst, bool flipRows, bool flipColumns, bool twoThreads) {
    const int w = src.Width(), h = src.Height();
    const std::uint8_t* srcBase = src.Bits();
    const std::ptrdiff_t srcStride = src.Stride();
    std::uint8_t* dstBase = dst.Bits();  // taken here, before any worker starts
    const std::ptrdiff_t dstStride = dst.Stride();
    const std::ptrdiff_t colStep = flipRows ? -srcStride : srcStride;
    const std::ptrdiff_t rowStep = flipColumns ? -3 : 3;
    // The tile row and tile column that hold source pixel (W-1, H-1).
    const int lastTileRow = (flipColumns ? 0 : w - 1) / kTileRows;
    const int lastTileColumn = (flipRows ? 0 : h - 1) / kTileColumns;
    auto band = [&](int r0, int r1) {
        for (int rt = r0; rt < r1; rt += kTileRows) {
            const int rows = std::min(kTileRows, r1 - rt);
            const int x = flipColumns ? w - 1 - rt : rt;
            for (int ct = 0; ct < h; ct += kTileColumns) {
                const int columns = std::min(kTileColumns, h - ct);
                const int y = flipRows ? h - 1 - ct : ct;
                const std::uint8_t* first = srcBase + y * srcStride + 3 * x;
                std::uint8_t* to = dstBase + rt * dstStride + 3 * ct;
                if (rt / kTileRows == lastTileRow && ct / kTileColumns == lastTileColumn)
                    CopyTileExact(first, colStep, rowStep, to, dstStride, columns, rows);
                else
                    // The tiles to the right in these rows come later on this
                    // thread: up to 16 bytes of them may be written early.
                    rotate::GatherTile(first, colStep, rowStep, to, dstStride, columns, rows,
                                       static_cast<int>(std::min(16, 3 * (h - ct - columns))));
            }
        }
    };
    Split(w, kTileRows, twoThreads, band);
}

// Destination row y from source row H-1-y (flipRows) or y, its pixels
// reversed (reverse) or copied.
void MapRows(const TBitmap& src, TBitmap& dst, bool flipRows, bool reverse, bool twoThreads) {
    const int w = src.Width(), h = src.Height();
    const std::uint8_t* srcBase = src.Bits();
    const std::ptrdiff_t srcStride = src.Stride();
    std::uint8_t* dstBase = dst.Bits();
    const std::ptrdiff_t dstStride = dst.Stride();
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    auto band = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* s = srcBase + (flipRows ? h - 1 - y : y) * srcStride;
            std::uint8_t* d = dstBase + y * dstStride;
            if (reverse) rotate::ReverseRow(s, d, w);
            else std::memcpy(d, s, rowBytes);
        }
    };
    Split(h, kRowsPerStretch, twoThreads, band);
}

}  // namespace

void TurnInto(const TBitmap& src, TTurn turn, TBitmap& dst, int threads) {
    const bool swaps = SwapsSides(turn);
    if (dst.Width() != (swaps ? src.Height() : src.Width()) || dst.Height() != (swaps ? src.Width() : src.Height()))
        throw EVelumioError("内部错误：旋转结果的尺寸不符");
    if (dst.Empty()) return;
    const bool two = threads >= 2 && static_cast<std::int64_t>(src.Width()) * src.Height() >= kTwoThreadPixels;
    switch (turn) {
        case TTurn::Clockwise: return Transpose(src, dst, true, false, two);
        case TTurn::CounterClockwise: return Transpose(src, dst, false, true, two);
        case TTurn::Transpose: return Transpose(src, dst, false, false, two);
        case TTurn::Transverse: return Transpose(src, dst, true, true, two);
        case TTurn::HalfTurn: return MapRows(src, dst, true, true, two);
        case TTurn::MirrorLeftRight: return MapRows(src, dst, false, true, two);
        case TTurn::MirrorTopBottom: return MapRows(src, dst, true, false, two);
    }
}

TBitmap Turned(const TBitmap& src, TTurn turn, int threads) {
    const bool swaps = SwapsSides(turn);
    TBitmap dst = TBitmap::Uninitialized(swaps ? src.Height() : src.Width(), swaps ? src.Width() : src.Height());
    TurnInto(src, turn, dst, threads);
    return dst;
}
