// The row kernels of the fast smoothing engine written for AVX-512 VBMI
// (declared in SkinSmoothRows.h). The portable kernels split BGR rows into
// planes and back with long shuffle sequences and compute the mask level with
// six 16-bit multiplies; with VBMI's 128-entry byte permutes the green bytes
// come out of a row in three instructions, the mask level's last two overlays
// become one table lookup, and the mask is spread back over the interleaved
// bytes without unpacking the row at all. The blur row is here too: the
// portable one, as compiled, loads each sample twice, and the blur is the
// engine's hottest loop. Each must equal its scalar formula in
// SkinSmoothRows.h bit for bit.
#include "KernelTargets.h"
#include "SkinSmoothRows.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// GCC 12's AVX-512 headers fill unused operands with a self-initialised
// "undefined" vector, which -Wmaybe-uninitialized reports at every use.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <array>

#define VELUMIO_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace skinsmooth::vbmi {
namespace {

// Lane i of a 64-lane byte index vector.
template <class F>
constexpr std::array<std::uint8_t, 64> Lanes(F f) {
    std::array<std::uint8_t, 64> lanes{};
    for (int i = 0; i < 64; ++i) lanes[i] = static_cast<std::uint8_t>(f(i));
    return lanes;
}

// Green byte of pixel i sits at byte 3i + 1 of the 192 loaded. Pixels 0..42
// lie in the first two vectors, 43..63 in the last two.
constexpr int kSplit = 43;
constexpr std::array<std::uint8_t, 64> kGreenLow = Lanes([](int i) { return i < kSplit ? 3 * i + 1 : 0; });
constexpr std::array<std::uint8_t, 64> kGreenHigh = Lanes([](int i) { return i < kSplit ? 0 : 3 * i + 1 - 64; });
constexpr __mmask64 kHighPixels = ~((__mmask64{1} << kSplit) - 1);

// Byte j of loaded vector k belongs to pixel (64k + j) / 3.
constexpr std::array<std::uint8_t, 64> kSpread[3] = {Lanes([](int j) { return j / 3; }),
                                                 Lanes([](int j) { return (64 + j) / 3; }),
                                                 Lanes([](int j) { return (128 + j) / 3; })};

// Mask level from the detail value d (the overlay of the two blurred planes):
// InvertAndOverlay's two self-overlays of 255 - d, for every d.
constexpr std::array<std::uint8_t, 256> kLevelOfDetail = [] {
    std::array<std::uint8_t, 256> t{};
    for (int d = 0; d < 256; ++d) {
        int v = 255 - d, self = Overlay(v, v, v);
        t[d] = static_cast<std::uint8_t>(Overlay(v, self, self));
    }
    return t;
}();

VELUMIO_VBMI inline __m512i Load64(const std::array<std::uint8_t, 64>& a) { return _mm512_loadu_si512(a.data()); }

// The mask for the first n bytes (n may be below 0 or above 64).
inline __mmask64 FirstBytes(int n) {
    return n <= 0 ? 0 : (n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1);
}

struct TGreenTables {
    __m512i low, high;
};

VELUMIO_VBMI inline __m512i Green(const TGreenTables& t, __m512i v0, __m512i v1, __m512i v2) {
    return _mm512_mask_blend_epi8(kHighPixels, _mm512_permutex2var_epi8(v0, t.low, v1),
                                  _mm512_permutex2var_epi8(v1, t.high, v2));
}

VELUMIO_VBMI inline __m512i DistanceFrom128(__m512i v) {
    const __m512i c128 = _mm512_set1_epi8(static_cast<char>(128));
    return _mm512_or_si512(_mm512_subs_epu8(v, c128), _mm512_subs_epu8(c128, v));
}

struct TBlendTables {
    TGreenTables green;
    __m512i level[4];  // kLevelOfDetail in four 64-byte quarters
    __m512i spread[3];
};

// MaskLevel(s, a, b) for 64 pixels.
VELUMIO_VBMI inline __m512i Level(const TBlendTables& t, __m512i s, __m512i a, __m512i b) {
    const __m512i ones = _mm512_set1_epi8(-1);
    const __m512i lowByte = _mm512_set1_epi16(0x00FF);
    const __m512i blurred = _mm512_xor_si512(DistanceFrom128(_mm512_adds_epu8(_mm512_xor_si512(s, ones), a)), ones);
    const __m512i inverted = DistanceFrom128(_mm512_adds_epu8(s, b));  // 0..128
    // Overlay(inverted, blurred) tests inverted < 128: below, the product
    // (< 128 * 256) shifted by 7, in even and odd bytes separately.
    const __m512i even = _mm512_srli_epi16(
        _mm512_mullo_epi16(_mm512_and_si512(inverted, lowByte), _mm512_and_si512(blurred, lowByte)), 7);
    const __m512i odd = _mm512_andnot_si512(
        lowByte, _mm512_slli_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(inverted, 8), _mm512_srli_epi16(blurred, 8)), 1));
    // At 128: 255 - ((127 * (255 - blurred)) >> 7), which is blurred + 1
    // short of 255 and 255 at 255.
    const __mmask64 at128 = _mm512_cmpeq_epi8_mask(inverted, _mm512_set1_epi8(static_cast<char>(128)));
    const __m512i detail = _mm512_mask_blend_epi8(at128, _mm512_or_si512(even, odd), _mm512_adds_epu8(blurred, _mm512_set1_epi8(1)));
    const __m512i lower = _mm512_permutex2var_epi8(t.level[0], detail, t.level[1]);
    const __m512i upper = _mm512_permutex2var_epi8(t.level[2], detail, t.level[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(detail), lower, upper);
}

// BlendedByte(v, m) for 64 bytes, m already spread to the bytes:
// v + floor(k m / 255) - 20, clamped at 0, with k = min(50, 255 - v).
VELUMIO_VBMI inline __m512i Blended(__m512i v, __m512i m) {
    const __m512i lowByte = _mm512_set1_epi16(0x00FF);
    const __m512i one = _mm512_set1_epi16(1), k257 = _mm512_set1_epi16(257);
    const __m512i k = _mm512_sub_epi8(_mm512_adds_epu8(v, _mm512_set1_epi8(50)), v);
    // Unsigned m times k <= 50 (signed) per byte, the other byte of the
    // pair zeroed: the 16-bit product of one byte pair, at most 12750.
    const __m512i even = _mm512_maddubs_epi16(m, _mm512_and_si512(k, lowByte));
    const __m512i odd = _mm512_maddubs_epi16(m, _mm512_andnot_si512(lowByte, k));
    // floor(p / 255) = ((p + 1) * 257) >> 16 while the quotient is below 256.
    const __m512i qEven = _mm512_mulhi_epu16(_mm512_add_epi16(even, one), k257);
    const __m512i qOdd = _mm512_mulhi_epu16(_mm512_add_epi16(odd, one), k257);
    const __m512i q = _mm512_or_si512(qEven, _mm512_slli_epi16(qOdd, 8));
    return _mm512_subs_epu8(_mm512_add_epi8(v, q), _mm512_set1_epi8(20));
}

// floor((a + b + c + e) / 4) without leaving 8 bits (see the portable
// kernel's Quarter).
VELUMIO_VBMI inline __m512i Quarter(__m512i a, __m512i b, __m512i c, __m512i e) {
    const __m512i p = _mm512_avg_epu8(a, b), q = _mm512_avg_epu8(c, e);
    const __m512i odd = _mm512_ternarylogic_epi32(_mm512_xor_si512(p, q), _mm512_xor_si512(a, b),
                                                  _mm512_xor_si512(c, e), 0xFE);  // or of the three
    return _mm512_sub_epi8(_mm512_avg_epu8(p, q), _mm512_and_si512(odd, _mm512_set1_epi8(1)));
}

// out[x] for the x from x0 on that `take` selects. Each sample is loaded into
// a register once, not folded twice into the arithmetic as the compiler
// likes to.
VELUMIO_VBMI inline void BlurBlock(const std::uint8_t* u, const std::uint8_t* l, std::uint8_t* out, int x0,
                                   __mmask64 take) {
    __m512i a = _mm512_maskz_loadu_epi8(take, u + x0 - 3), b = _mm512_maskz_loadu_epi8(take, l + x0 - 3);
    __m512i c = _mm512_maskz_loadu_epi8(take, u + x0 + 3), e = _mm512_maskz_loadu_epi8(take, l + x0 + 3);
    asm("" : "+v"(a), "+v"(b), "+v"(c), "+v"(e));
    _mm512_mask_storeu_epi8(out + x0, take, Quarter(a, b, c, e));
}

}  // namespace

bool Supported() { return kerneltargets::CpuHasVbmi(); }

VELUMIO_VBMI void BlurRowInterior(const std::uint8_t* u, const std::uint8_t* l, std::uint8_t* out, int w) {
    const int end = w - 3;  // one past the last interior x
    const __mmask64 all = ~__mmask64{0};
    int x = 3;
    for (; x + 128 <= end; x += 128) {
        BlurBlock(u, l, out, x, all);
        BlurBlock(u, l, out, x + 64, all);
    }
    for (; x < end; x += 64) BlurBlock(u, l, out, x, FirstBytes(end - x));
}

VELUMIO_VBMI void GreenRow(const std::uint8_t* bgr, int w, bool invert, std::uint8_t* dst) {
    const TGreenTables t{Load64(kGreenLow), Load64(kGreenHigh)};
    const __m512i flip = _mm512_set1_epi8(invert ? -1 : 0);
    // The last vectors are loaded and stored under masks, never past the row.
    for (int x = 0; x < w; x += 64) {
        const int bytes = 3 * (w - x);
        const std::uint8_t* p = bgr + 3 * x;
        const __m512i v0 = _mm512_maskz_loadu_epi8(FirstBytes(bytes), p);
        const __m512i v1 = _mm512_maskz_loadu_epi8(FirstBytes(bytes - 64), p + 64);
        const __m512i v2 = _mm512_maskz_loadu_epi8(FirstBytes(bytes - 128), p + 128);
        _mm512_mask_storeu_epi8(dst + x, FirstBytes(w - x), _mm512_xor_si512(Green(t, v0, v1, v2), flip));
    }
}

VELUMIO_VBMI void MaskBlendRow(std::uint8_t* bgr, const std::uint8_t* a, const std::uint8_t* b, int w) {
    TBlendTables t{};
    t.green = {Load64(kGreenLow), Load64(kGreenHigh)};
    for (int q = 0; q < 4; ++q) t.level[q] = _mm512_loadu_si512(kLevelOfDetail.data() + 64 * q);
    for (int k = 0; k < 3; ++k) t.spread[k] = Load64(kSpread[k]);
    for (int x = 0; x < w; x += 64) {
        const int bytes = 3 * (w - x);
        const __mmask64 k0 = FirstBytes(bytes), k1 = FirstBytes(bytes - 64), k2 = FirstBytes(bytes - 128);
        std::uint8_t* p = bgr + 3 * x;
        const __m512i v0 = _mm512_maskz_loadu_epi8(k0, p);
        const __m512i v1 = _mm512_maskz_loadu_epi8(k1, p + 64);
        const __m512i v2 = _mm512_maskz_loadu_epi8(k2, p + 128);
        const __mmask64 pixels = FirstBytes(w - x);
        const __m512i m = Level(t, Green(t.green, v0, v1, v2), _mm512_maskz_loadu_epi8(pixels, a + x),
                                _mm512_maskz_loadu_epi8(pixels, b + x));
        _mm512_mask_storeu_epi8(p, k0, Blended(v0, _mm512_permutexvar_epi8(t.spread[0], m)));
        _mm512_mask_storeu_epi8(p + 64, k1, Blended(v1, _mm512_permutexvar_epi8(t.spread[1], m)));
        _mm512_mask_storeu_epi8(p + 128, k2, Blended(v2, _mm512_permutexvar_epi8(t.spread[2], m)));
    }
}

}  // namespace skinsmooth::vbmi

#else

namespace skinsmooth::vbmi {
bool Supported() { return false; }
void BlurRowInterior(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, int) {}
void GreenRow(const std::uint8_t*, int, bool, std::uint8_t*) {}
void MaskBlendRow(std::uint8_t*, const std::uint8_t*, const std::uint8_t*, int) {}
}  // namespace skinsmooth::vbmi

#endif
