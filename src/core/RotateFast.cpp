// The fast turns and mirrors (see RotateFast.h). Every operation is a
// mapping of whole rows or of tiles of the destination onto the source; the
// hot loops are CopyTile (quarter turns) and ReverseRow (half turn, mirror).
#include "RotateFast.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

// 64 x 64 pixels: 12 KB of source rows and 12 KB of destination rows per
// tile, together well inside a 32 KB L1.
constexpr int kTile = 64;
// Below this many pixels a second thread costs more than it saves.
constexpr std::int64_t kTwoThreadPixels = 1 << 20;

// Runs work(begin, end) over [0, n), in two halves on two threads when
// wanted, the split a multiple of `grain`. Falls back to one thread when no
// second one can be had (same bytes either way).
template <class Work>
void Split(int n, int grain, bool twoThreads, Work work) {
    if (!twoThreads || n < 2 * grain) {
        work(0, n);
        return;
    }
    const int mid = (n / 2 + grain - 1) / grain * grain;
    std::thread helper;
    try {
        helper = std::thread([&work, mid, n] { work(mid, n); });
    } catch (const std::system_error&) {
        work(0, n);
        return;
    }
    work(0, mid);
    helper.join();
}

bool UseTwoThreads(const TBitmap& src, int threads) {
    return threads >= 2 && static_cast<std::int64_t>(src.Width()) * src.Height() >= kTwoThreadPixels;
}

// Destination rows [r0, r1), columns [c0, c1) of a transposition: destination
// (c, r) is source column x(r), row y(c). `first` points at the source pixel
// for (c0, r0); colStep moves it one destination column on (one source row
// up or down), rowStep one destination row on (one source pixel left or
// right).
inline void CopyTile(const std::uint8_t* first, std::ptrdiff_t colStep, std::ptrdiff_t rowStep, std::uint8_t* dst,
                     std::ptrdiff_t dstStride, int columns, int rows) {
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* s = first + r * rowStep;
        std::uint8_t* d = dst + r * dstStride;
        for (int c = 0; c < columns; ++c) {
            std::memcpy(d, s, 3);
            d += 3;
            s += colStep;
        }
    }
}

// The four quarter-turn shapes: a H x W result whose column c comes from
// source row c (or H-1-c when flipRows) and whose row r from source column r
// (or W-1-r when flipColumns).
TBitmap Transposed(const TBitmap& src, bool flipRows, bool flipColumns, int threads) {
    const int w = src.Width(), h = src.Height();
    TBitmap dst = TBitmap::Uninitialized(h, w);
    if (dst.Empty()) return dst;
    const std::uint8_t* srcBase = src.Bits();
    const std::ptrdiff_t srcStride = src.Stride();
    std::uint8_t* dstBase = dst.Bits();  // taken here, before any worker starts
    const std::ptrdiff_t dstStride = dst.Stride();
    const std::ptrdiff_t colStep = flipRows ? -srcStride : srcStride;
    const std::ptrdiff_t rowStep = flipColumns ? -3 : 3;
    auto band = [&](int r0, int r1) {
        for (int rt = r0; rt < r1; rt += kTile) {
            const int rows = std::min(kTile, r1 - rt);
            const int x = flipColumns ? w - 1 - rt : rt;
            for (int ct = 0; ct < h; ct += kTile) {
                const int columns = std::min(kTile, h - ct);
                const int y = flipRows ? h - 1 - ct : ct;
                CopyTile(srcBase + y * srcStride + 3 * x, colStep, rowStep, dstBase + rt * dstStride + 3 * ct,
                         dstStride, columns, rows);
            }
        }
    };
    Split(w, kTile, UseTwoThreads(src, threads), band);
    return dst;
}

// d[0..w) := the pixels of s[0..w) in reverse order.
inline void ReverseRow(const std::uint8_t* s, std::uint8_t* d, int w) {
    const std::uint8_t* p = s + 3 * static_cast<std::ptrdiff_t>(w);
    for (int x = 0; x < w; ++x) {
        p -= 3;
        std::memcpy(d, p, 3);
        d += 3;
    }
}

// Destination row y from source row H-1-y (flipRows) or y, each reversed
// (reverse) or copied.
TBitmap RowsMapped(const TBitmap& src, bool flipRows, bool reverse, int threads) {
    const int w = src.Width(), h = src.Height();
    TBitmap dst = TBitmap::Uninitialized(w, h);
    if (dst.Empty()) return dst;
    const std::uint8_t* srcBase = src.Bits();
    const std::ptrdiff_t srcStride = src.Stride();
    std::uint8_t* dstBase = dst.Bits();
    const std::ptrdiff_t dstStride = dst.Stride();
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    auto band = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* s = srcBase + (flipRows ? h - 1 - y : y) * srcStride;
            std::uint8_t* d = dstBase + y * dstStride;
            if (reverse) ReverseRow(s, d, w);
            else std::memcpy(d, s, rowBytes);
        }
    };
    Split(h, 1, UseTwoThreads(src, threads), band);
    return dst;
}

}  // namespace

TBitmap RotateClockwiseFast(const TBitmap& src, int threads) { return Transposed(src, true, false, threads); }
TBitmap RotateCounterClockwiseFast(const TBitmap& src, int threads) { return Transposed(src, false, true, threads); }
TBitmap TransposeFast(const TBitmap& src, int threads) { return Transposed(src, false, false, threads); }
TBitmap TransverseFast(const TBitmap& src, int threads) { return Transposed(src, true, true, threads); }
TBitmap RotateHalfTurnFast(const TBitmap& src, int threads) { return RowsMapped(src, true, true, threads); }
TBitmap MirrorLeftRightFast(const TBitmap& src, int threads) { return RowsMapped(src, false, true, threads); }
TBitmap MirrorTopBottomFast(const TBitmap& src, int threads) { return RowsMapped(src, true, false, threads); }
