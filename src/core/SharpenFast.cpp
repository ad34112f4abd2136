// The fast sharpening: rows are independent given the untouched source, so
// the schedule is simply every row once, split in two halves for two threads.
// The hot loop is SharpenRow in SharpenKernels.cpp.
#include "SharpenFast.h"

#include <cstring>
#include <system_error>
#include <thread>

#include "SharpenRows.h"

namespace {

// Below this many pixels a second thread costs more than it saves.
constexpr long long kThreadedPixels = 512 * 512;

// Output rows [first, last) of the interior, first >= 1, last <= h - 1.
void SharpenRows(const std::uint8_t* source, std::uint8_t* target, std::ptrdiff_t stride, int w, int first, int last) {
    for (int y = first; y < last; ++y) {
        const std::uint8_t* mid = source + y * stride;
        sharpen::SharpenRow(mid - stride, mid, mid + stride, target + y * stride, w);
    }
}

}  // namespace

TBitmap Sharpen3x3Fast(const TBitmap& source, int threads) {
    if (source.Width() < 3 || source.Height() < 3) return source;
    TBitmap result = TBitmap::Uninitialized(source.Width(), source.Height());
    Sharpen3x3Into(source, result, threads);
    return result;
}

void Sharpen3x3Into(const TBitmap& source, TBitmap& target, int threads) {
    const int w = source.Width(), h = source.Height();
    // Rows are read after they are written in place: the result would be wrong.
    if (target.Width() != w || target.Height() != h || &target == &source)
        throw EVelumioError("锐化的目标图像无效");
    if (w == 0 || h == 0) return;
    // Both bitmaps have the same width, hence the same stride. The pointers
    // are taken here, before any thread starts.
    const std::ptrdiff_t stride = source.Stride();
    const std::uint8_t* from = source.Bits();
    std::uint8_t* to = target.Bits();
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    if (w < 3 || h < 3) {
        for (int y = 0; y < h; ++y) std::memcpy(to + y * stride, from + y * stride, rowBytes);
        return;
    }
    std::memcpy(to, from, rowBytes);
    std::memcpy(to + (h - 1) * stride, from + (h - 1) * stride, rowBytes);

    std::thread helper;
    const int middle = h / 2;
    if (threads >= 2 && static_cast<long long>(w) * h >= kThreadedPixels) {
        try {
            helper = std::thread(SharpenRows, from, to, stride, w, middle, h - 1);
        } catch (const std::system_error&) {
            // No second thread to be had: this one does all the rows.
        }
    }
    SharpenRows(from, to, stride, w, 1, helper.joinable() ? middle : h - 1);
    if (helper.joinable()) helper.join();
}
