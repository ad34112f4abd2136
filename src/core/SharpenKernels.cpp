// The SIMD row of the fast sharpening (declared in SharpenRows.h), compiled
// for every instruction set Highway targets and chosen at run time. It must
// equal SharpenedByte bit for bit; the equivalence tests run it on every
// target this CPU has.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "SharpenKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "SharpenRows.h"

HWY_BEFORE_NAMESPACE();
namespace sharpen {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Bytes are widened to 16-bit lanes: 16 c - n lies in -2040..4080.
using D16 = hn::ScalableTag<std::int16_t>;
using D8 = hn::Rebind<std::uint8_t, D16>;

HWY_INLINE hn::Vec<D16> Widened(const std::uint8_t* p) { return hn::PromoteTo(D16(), hn::LoadU(D8(), p)); }

// Lanes(D16) output bytes from byte i on. A pixel's neighbours in the same
// channel are 3 bytes to either side.
HWY_INLINE void SharpenBytes(const std::uint8_t* HWY_RESTRICT up, const std::uint8_t* HWY_RESTRICT mid,
                             const std::uint8_t* HWY_RESTRICT down, std::uint8_t* HWY_RESTRICT out, int i) {
    const auto above = hn::Add(hn::Add(Widened(up + i - 3), Widened(up + i)), Widened(up + i + 3));
    const auto below = hn::Add(hn::Add(Widened(down + i - 3), Widened(down + i)), Widened(down + i + 3));
    const auto beside = hn::Add(Widened(mid + i - 3), Widened(mid + i + 3));
    const auto n = hn::Add(hn::Add(above, below), beside);
    const auto v = hn::ShiftRight<3>(hn::Sub(hn::ShiftLeft<4>(Widened(mid + i)), n));
    hn::StoreU(hn::DemoteTo(D8(), v), D8(), out + i);  // saturates to 0..255
}

void SharpenRow(const std::uint8_t* HWY_RESTRICT up, const std::uint8_t* HWY_RESTRICT mid,
                const std::uint8_t* HWY_RESTRICT down, std::uint8_t* HWY_RESTRICT out, int w) {
    const int end = 3 * w - 3;  // one past the last sharpened byte
    for (int i = 0; i < 3; ++i) {
        out[i] = mid[i];
        out[end + i] = mid[end + i];
    }
    const int n = static_cast<int>(hn::Lanes(D16()));
    int i = 3;
    if (end - i >= n) {
        // The hot loop.
        for (; i + n <= end; i += n) SharpenBytes(up, mid, down, out, i);
        if (i < end) SharpenBytes(up, mid, down, out, end - n);  // overlaps the last vector: same bytes again
        return;
    }
    for (; i < end; ++i)
        out[i] = SharpenedByte(mid[i], up[i - 3] + up[i] + up[i + 3] + mid[i - 3] + mid[i + 3] + down[i - 3] +
                                           down[i] + down[i + 3]);
}

}  // namespace HWY_NAMESPACE
}  // namespace sharpen
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace sharpen {

HWY_EXPORT(SharpenRow);

void SharpenRow(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down, std::uint8_t* out, int w) {
    HWY_DYNAMIC_DISPATCH(SharpenRow)(up, mid, down, out, w);
}

}  // namespace sharpen
#endif  // HWY_ONCE
