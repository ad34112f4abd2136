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

// Bytes are widened to 16-bit lanes: 17 c - (sum of the 3 x 3 block) lies
// in -2295..4335.
using D16 = hn::ScalableTag<std::int16_t>;
using D8 = hn::Rebind<std::uint8_t, D16>;

HWY_INLINE hn::Vec<D16> Widened(const std::uint8_t* p) { return hn::PromoteTo(D16(), hn::LoadU(D8(), p)); }

// Output bytes per chunk; the chunk's column sums stay in L1. Every vector
// of a chunk lies inside it (the last one overlaps its neighbour instead of
// running past the end), so nothing is read or written beyond the row.
constexpr int kChunk = 2048;

// Output bytes [first, last) of the row, last - first >= Lanes(D16). The
// byte of the same channel in the next pixel is 3 bytes on, so the 3 x 3
// block of byte i is the column sums at i - 3, i and i + 3; each column sum
// is formed once and read three times.
HWY_INLINE void SharpenChunk(const std::uint8_t* HWY_RESTRICT up, const std::uint8_t* HWY_RESTRICT mid,
                             const std::uint8_t* HWY_RESTRICT down, std::uint8_t* HWY_RESTRICT out, int first,
                             int last, std::int16_t* HWY_RESTRICT column) {
    const D16 d;
    const int n = static_cast<int>(hn::Lanes(d));
    // column[k] = sum of the three rows at byte first - 3 + k.
    const int columns = last - first + 6;
    const std::uint8_t *u = up + first - 3, *m = mid + first - 3, *l = down + first - 3;
    for (int k = 0;; k += n) {
        if (k + n > columns) k = columns - n;  // the last vector overlaps: same sums again
        hn::StoreU(hn::Add(hn::Add(Widened(u + k), Widened(m + k)), Widened(l + k)), d, column + k);
        if (k + n == columns) break;
    }
    const int bytes = last - first;
    for (int k = 0;; k += n) {  // the hot loop
        if (k + n > bytes) k = bytes - n;
        const auto block = hn::Add(hn::Add(hn::LoadU(d, column + k), hn::LoadU(d, column + k + 3)),
                                   hn::LoadU(d, column + k + 6));
        const auto c = Widened(mid + first + k);
        const auto v = hn::ShiftRight<3>(hn::Sub(hn::Add(hn::ShiftLeft<4>(c), c), block));  // (16 c - n) >> 3
        hn::StoreU(hn::DemoteTo(D8(), v), D8(), out + first + k);                          // saturates to 0..255
        if (k + n == bytes) break;
    }
}

void SharpenRow(const std::uint8_t* HWY_RESTRICT up, const std::uint8_t* HWY_RESTRICT mid,
                const std::uint8_t* HWY_RESTRICT down, std::uint8_t* HWY_RESTRICT out, int w) {
    const int end = 3 * w - 3;  // one past the last sharpened byte
    for (int i = 0; i < 3; ++i) {
        out[i] = mid[i];
        out[end + i] = mid[end + i];
    }
    const int n = static_cast<int>(hn::Lanes(D16()));
    if (end - 3 < n) {
        for (int i = 3; i < end; ++i)
            out[i] = SharpenedByte(mid[i], up[i - 3] + up[i] + up[i + 3] + mid[i - 3] + mid[i + 3] + down[i - 3] +
                                               down[i] + down[i + 3]);
        return;
    }
    HWY_ALIGN std::int16_t column[kChunk + 6];
    for (int first = 3; first < end; first += kChunk) {
        int last = first + kChunk < end ? first + kChunk : end;
        // A short last chunk starts earlier instead: its first bytes are
        // computed twice, to the same values.
        const int start = last - first < n ? last - n : first;
        SharpenChunk(up, mid, down, out, start, last, column);
    }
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
