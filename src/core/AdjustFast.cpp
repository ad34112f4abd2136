// The fused adjustment pass (see AdjustFast.h). The hot loop is AdjustRow,
// compiled for every instruction set Highway targets and chosen at run time
// (on CPUs with AVX-512 VBMI, AdjustVbmi.cpp's instead); AdjustFast at the
// end of the file hands it the rows, on one or two threads.
//
// Why the arithmetic matches the tables of AdjustSaturation:
//   (i * k) >> 8 = MulHigh(i << 8, k) for i <= 255, k <= 510 (i << 8 fits 16
//   bits and the high half of the product is exactly i * k >> 8);
//   s div 3 = MulHigh(s, 21846) for s <= 765 (21846 = (2^16 + 2) / 3: the
//   product overshoots s / 3 by at most 765 * 2 / 3 / 65536 < 1 / 3, and
//   s / 3 is never more than 2 / 3 past an integer);
// and contrast's (|127 - u| * a) div 255 = MulHigh(|127 - u|, F), signed by
// a, with F = ceil(|a| * 65536 / 255): F overshoots |a| * 65536 / 255 by less
// than 1, so the product overshoots by less than 128 / 65536, too little to
// carry a quotient whose fraction is at most 254 / 255 past the next integer
// (|a| <= 200 keeps F within 16 bits).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "AdjustFast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef VELUMIO_ADJUST_FAST_SHARED
#define VELUMIO_ADJUST_FAST_SHARED
#include <cstdint>
#include <cstdlib>

#include "Adjust.h"
#include "AdjustFast.h"

namespace adjustfast {

// The three steps' constants and, for row ends and CPUs without SIMD, their
// tables: saturation's channel and gray tables and brightness-then-contrast
// as one byte map.
struct TAdjust {
    int k = 255;          // saturation factor, 0..510
    int brightness = 0;   // -100..100
    int contrast = 0;     // contrast amount, -200..200
    std::uint16_t channel[256];
    std::int32_t gray[768];
    std::uint8_t map[256];

    TAdjust(int b, int c, int s) : brightness(LimitAmount(b)), contrast(2 * LimitAmount(c)) {
        s = LimitAmount(s);
        k = (s > 85 ? 255 : (s < -85 ? -255 : 3 * s)) + 255;
        for (int i = 0; i < 256; ++i) channel[i] = static_cast<std::uint16_t>((i * k) >> 8);
        for (int n = 0; n < 768; ++n) gray[n] = n / 3 - channel[n / 3];
        for (int v = 0; v < 256; ++v) {
            const int u = ClampByte(v + brightness);
            const int d = std::abs(127 - u) * contrast / 255;
            map[v] = static_cast<std::uint8_t>(ClampByte(u > 127 ? u + d : u - d));
        }
    }

    std::uint8_t Channel(std::int32_t g, int c) const {
        const std::int32_t t = g + channel[c];
        return map[t <= 0 ? 0 : (t < 255 ? t : 255)];
    }
    void Pixels(const std::uint8_t* s, std::uint8_t* d, int count) const {
        for (int x = 0; x < count; ++x, s += 3, d += 3) {
            const std::int32_t g = gray[s[0] + s[1] + s[2]];
            d[0] = Channel(g, s[0]);
            d[1] = Channel(g, s[1]);
            d[2] = Channel(g, s[2]);
        }
    }
};

void AdjustRow(const std::uint8_t* src, std::uint8_t* dst, int w, const TAdjust& a);

// AdjustVbmi.cpp: pixels 0 .. count / 64 * 64 - 1 of a row, for AVX-512 with
// VBMI; k is TAdjust::k, map TAdjust::map.
namespace vbmi {
void Row(const std::uint8_t* src, std::uint8_t* dst, int count, int k, const std::uint8_t* map);
}

}  // namespace adjustfast
#endif  // VELUMIO_ADJUST_FAST_SHARED

HWY_BEFORE_NAMESPACE();
namespace adjustfast {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
void AdjustRow(const std::uint8_t* HWY_RESTRICT src, std::uint8_t* HWY_RESTRICT dst, int w, const TAdjust& a) {
    a.Pixels(src, dst, w);
}
#else
using D8 = hn::ScalableTag<std::uint8_t>;
using V8 = hn::Vec<D8>;
using DU = hn::Repartition<std::uint16_t, D8>;
using VU = hn::Vec<DU>;
using DI = hn::Repartition<std::int16_t, D8>;
using VI = hn::Vec<DI>;

// Per-call constants, broadcast once per row.
struct TConsts {
    VU k, third, contrast;
    VI brightness, low, high, c127, zero, c255;
};

// One channel of one half of the lanes: saturation from the pixel's gray
// base, then brightness, then contrast (kNegative: a negative amount).
template <bool kNegative>
HWY_INLINE VU Channel(const TConsts& c, VI base, VU v) {
    const DU du;
    const DI di;
    // Saturation and brightness with one clamp: base holds the brightness,
    // and with t' = clamp(t, 0, 255),
    // clamp(t' + b, 0, 255) = clamp(t + b, max(b, 0), min(255 + b, 255)).
    const VI tb = hn::Add(base, hn::BitCast(di, hn::MulHigh(hn::ShiftLeft<8>(v), c.k)));
    const VI u = hn::Min(hn::Max(tb, c.low), c.high);
    // Contrast.
    const VI q = hn::BitCast(di, hn::MulHigh(hn::BitCast(du, hn::Abs(hn::Sub(c.c127, u))), c.contrast));
    const auto above = hn::Gt(u, c.c127);
    const VI up = hn::Add(u, q), down = hn::Sub(u, q);
    const VI moved = kNegative ? hn::IfThenElse(above, down, up) : hn::IfThenElse(above, up, down);
    return hn::BitCast(du, hn::Min(hn::Max(moved, c.zero), c.c255));
}

// The three channels of one half (even or odd bytes, each in a 16-bit lane).
template <bool kNegative>
HWY_INLINE void Half(const TConsts& c, VU& b, VU& g, VU& r) {
    const DI di;
    const VU sum = hn::Add(hn::Add(b, g), r);
    const VU gray = hn::MulHigh(sum, c.third);
    const VI base =
        hn::Add(hn::BitCast(di, hn::Sub(gray, hn::MulHigh(hn::ShiftLeft<8>(gray), c.k))), c.brightness);
    b = Channel<kNegative>(c, base, b);
    g = Channel<kNegative>(c, base, g);
    r = Channel<kNegative>(c, base, r);
}

template <bool kNegative>
void Vectors(const TConsts& c, const std::uint8_t* HWY_RESTRICT src, std::uint8_t* HWY_RESTRICT dst, int count) {
    const D8 d;
    const DU du;
    const int n = static_cast<int>(hn::Lanes(d));
    const VU lowByte = hn::Set(du, 0x00FF);
    for (int x = 0; x + n <= count; x += n) {
        V8 b8, g8, r8;
        hn::LoadInterleaved3(d, src + 3 * x, b8, g8, r8);
        const VU b16 = hn::BitCast(du, b8), g16 = hn::BitCast(du, g8), r16 = hn::BitCast(du, r8);
        VU be = hn::And(b16, lowByte), ge = hn::And(g16, lowByte), re = hn::And(r16, lowByte);
        VU bo = hn::ShiftRight<8>(b16), go = hn::ShiftRight<8>(g16), ro = hn::ShiftRight<8>(r16);
        Half<kNegative>(c, be, ge, re);
        Half<kNegative>(c, bo, go, ro);
        hn::StoreInterleaved3(hn::BitCast(d, hn::Or(be, hn::ShiftLeft<8>(bo))),
                              hn::BitCast(d, hn::Or(ge, hn::ShiftLeft<8>(go))),
                              hn::BitCast(d, hn::Or(re, hn::ShiftLeft<8>(ro))), d, dst + 3 * x);
    }
}

void AdjustRow(const std::uint8_t* HWY_RESTRICT src, std::uint8_t* HWY_RESTRICT dst, int w, const TAdjust& a) {
    const D8 d;
    const DU du;
    const DI di;
    const int n = static_cast<int>(hn::Lanes(d));
    TConsts c;
    c.k = hn::Set(du, static_cast<std::uint16_t>(a.k));
    c.third = hn::Set(du, 21846);

    c.brightness = hn::Set(di, static_cast<std::int16_t>(a.brightness));
    c.low = hn::Set(di, static_cast<std::int16_t>(a.brightness > 0 ? a.brightness : 0));
    c.high = hn::Set(di, static_cast<std::int16_t>(a.brightness < 0 ? 255 + a.brightness : 255));
    c.contrast = hn::Set(du, static_cast<std::uint16_t>((std::abs(a.contrast) * 65536 + 254) / 255));
    c.c127 = hn::Set(di, 127);
    c.zero = hn::Zero(di);
    c.c255 = hn::Set(di, 255);
    if (a.contrast < 0) Vectors<true>(c, src, dst, w);
    else Vectors<false>(c, src, dst, w);
    const int x = w / n * n;
    a.Pixels(src + 3 * x, dst + 3 * x, w - x);
}
#endif  // HWY_TARGET == HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace adjustfast
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "SkinSmoothRows.h"  // VbmiInUse: the switch all VBMI kernels follow

namespace adjustfast {
HWY_EXPORT(AdjustRow);

void AdjustRow(const std::uint8_t* src, std::uint8_t* dst, int w, const TAdjust& a) {
    if (skinsmooth::VbmiInUse()) {
        vbmi::Row(src, dst, w, a.k, a.map);
        const int done = w / 64 * 64;
        a.Pixels(src + 3 * done, dst + 3 * done, w - done);
        return;
    }
    HWY_DYNAMIC_DISPATCH(AdjustRow)(src, dst, w, a);
}
}  // namespace adjustfast

namespace {
// Below this a second thread costs more to start than it saves.
constexpr long long kTwoThreadPixels = 1LL << 19;
// Rows are claimed 2 MB of result at a time: a fresh result's memory comes
// in pages of that size, and a thread that touches a page first has the
// kernel clear it while any other thread touching it waits, so the two
// threads work best in pages of their own. 36 claims for a 6000 x 4000
// image: few enough that the shared counter costs nothing, enough to even
// out the end.
constexpr std::size_t kBytesPerClaim = std::size_t{2} << 20;
}  // namespace

TBitmap AdjustFast(const TBitmap& src, int brightness, int contrast, int saturation, int threads) {
    const adjustfast::TAdjust adjust(brightness, contrast, saturation);
    const int w = src.Width(), h = src.Height();
    TBitmap result = TBitmap::Uninitialized(w, h);
    if (result.Empty()) return result;
    // Row pointers are taken here, on the calling thread; the workers only
    // add offsets to them.
    const std::uint8_t* in = src.Bits();
    std::uint8_t* out = result.Bits();
    const std::ptrdiff_t inStride = src.Stride(), outStride = result.Stride();
    // Rows are handed out in small runs rather than in two halves: on a busy
    // machine a thread that loses its core leaves its rows to the other
    // instead of holding up the end.
    const int rowsPerClaim = static_cast<int>(std::max<std::size_t>(1, kBytesPerClaim / static_cast<std::size_t>(outStride)));
    std::atomic<int> nextRow{0};
    auto work = [&] {
        for (;;) {
            const int first = nextRow.fetch_add(rowsPerClaim, std::memory_order_relaxed);
            if (first >= h) return;
            const int last = first < h - rowsPerClaim ? first + rowsPerClaim : h;
            for (int y = first; y < last; ++y)
                adjustfast::AdjustRow(in + y * inStride, out + y * outStride, w, adjust);
        }
    };
    std::thread second;
    if (threads >= 2 && static_cast<long long>(w) * h >= kTwoThreadPixels) {
        try {
            second = std::thread(work);
        } catch (const std::system_error&) {
            // No second thread to be had: this one does all the rows.
        }
    }
    work();
    if (second.joinable()) second.join();
    return result;
}
#endif  // HWY_ONCE
