// The row kernels of the fast smoothing engine written for AVX2 (declared in
// SkinSmoothRows.h), for the many CPUs that have it and no AVX-512.
//
// AVX2 shuffles bytes only within 128-bit lanes, which makes the portable
// kernels' split of a BGR row into three planes and back a long sequence of
// shuffles and cross-lane permutes. Here a block of 32 pixels is loaded as
// two independent halves of 16 pixels, one per lane (bytes 0..47 and
// 48..95), so that every shuffle stays inside its lane: the green bytes come
// out with three byte shuffles, and the mask is spread back over the
// interleaved bytes with three more, the row never being split into planes.
// The mask level is computed on bytes with 16-bit products of byte pairs
// (maddubs), with InvertAndOverlay's two overlays folded into one cubic.
// Each kernel must equal its scalar formula in SkinSmoothRows.h bit for bit.
#include "SkinSmoothRows.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <array>
#include <cstring>

#define VELUMIO_AVX2 __attribute__((target("avx2")))

namespace skinsmooth::avx2 {
namespace {

constexpr int kBlock = 32;  // pixels per step: 16 in each 128-bit lane

// A 32-byte shuffle control with the same 16 entries in both lanes.
template <class F>
constexpr std::array<std::uint8_t, 32> InBothLanes(F f) {
    std::array<std::uint8_t, 32> lanes{};
    for (int i = 0; i < 32; ++i) lanes[i] = static_cast<std::uint8_t>(f(i % 16));
    return lanes;
}

// A lane holds bytes 16k..16k+15 of its 16 pixels in loaded vector k. Green
// of pixel i is byte 3i + 1; 0x80 clears the entries another vector fills.
constexpr std::array<std::uint8_t, 32> GreenOf(int k) {
    return InBothLanes([k](int i) {
        int at = 3 * i + 1 - 16 * k;
        return at >= 0 && at < 16 ? at : 0x80;
    });
}
constexpr std::array<std::uint8_t, 32> kGreen[3] = {GreenOf(0), GreenOf(1), GreenOf(2)};

// Byte j of a lane of loaded vector k belongs to pixel (16k + j) / 3.
constexpr std::array<std::uint8_t, 32> SpreadOf(int k) {
    return InBothLanes([k](int j) { return (16 * k + j) / 3; });
}
constexpr std::array<std::uint8_t, 32> kSpread[3] = {SpreadOf(0), SpreadOf(1), SpreadOf(2)};

VELUMIO_AVX2 inline __m256i Load32(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
VELUMIO_AVX2 inline void Store32(std::uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
VELUMIO_AVX2 inline __m256i Load32(const std::array<std::uint8_t, 32>& a) { return Load32(a.data()); }

// Bytes p[0..15] in the low lane and p[48..63] in the high one.
VELUMIO_AVX2 inline __m256i LoadLanes(const std::uint8_t* p) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}
VELUMIO_AVX2 inline void StoreLanes(std::uint8_t* p, __m256i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 48), _mm256_extracti128_si256(v, 1));
}

struct TTables {
    __m256i green[3], spread[3];
};

VELUMIO_AVX2 inline TTables LoadTables() {
    TTables t;
    for (int k = 0; k < 3; ++k) {
        t.green[k] = Load32(kGreen[k]);
        t.spread[k] = Load32(kSpread[k]);
    }
    return t;
}

// The 32 green bytes of a block, in pixel order.
VELUMIO_AVX2 inline __m256i Green(const TTables& t, __m256i v0, __m256i v1, __m256i v2) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(v0, t.green[0]), _mm256_shuffle_epi8(v1, t.green[1])),
                           _mm256_shuffle_epi8(v2, t.green[2]));
}

// |v - 128|: v - 128 as a signed byte, then its absolute value (128 for
// -128, read unsigned).
VELUMIO_AVX2 inline __m256i DistanceFrom128(__m256i v) {
    return _mm256_abs_epi8(_mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(128))));
}

// g(t) = (t * ((t * t) >> 7)) >> 7 per byte, for t <= 127. Each product
// shifted right by 7 is the high half of a 16-bit product with one factor
// moved up by 9 bits (t << 9 still fits 16 bits), or by 8 and the other
// doubled: no separate shift after the multiply.
VELUMIO_AVX2 inline __m256i Cubic(__m256i t) {
    const __m256i lowByte = _mm256_set1_epi16(0x00FF), highByte = _mm256_set1_epi16(static_cast<short>(0xFF00));
    const __m256i evenUp = _mm256_slli_epi16(t, 9);                      // t_even << 9
    const __m256i even = _mm256_and_si256(t, lowByte);                  // t_even
    const __m256i oddUp = _mm256_and_si256(t, highByte);                // t_odd << 8
    const __m256i oddTwice = _mm256_srli_epi16(t, 7);                   // 2 t_odd, t_even < 128
    const __m256i squareEven = _mm256_mulhi_epu16(evenUp, even);        // (t t) >> 7, even bytes
    const __m256i squareOdd = _mm256_mulhi_epu16(oddUp, oddTwice);      // the same, odd bytes
    const __m256i cubeEven = _mm256_mulhi_epu16(evenUp, squareEven);
    const __m256i cubeOdd = _mm256_mulhi_epu16(oddUp, _mm256_add_epi16(squareOdd, squareOdd));
    return _mm256_or_si256(cubeEven, _mm256_slli_epi16(cubeOdd, 8));
}

// MaskLevel(s, a, b) for 32 pixels.
//
// With the detail value d = Overlay(inverted, blurred, inverted) and
// v = 255 - d, InvertAndOverlay gives Overlay(v, self, self) with
// self = Overlay(v, v, v). With t = min(v, 255 - v) <= 127 that is
// g(t) = (t * ((t * t) >> 7)) >> 7 for v < 128 (self < 128 too), and
// 255 - g(t) for v >= 128 (self >= 129): one cubic and a conditional flip.
VELUMIO_AVX2 inline __m256i Level(__m256i s, __m256i a, __m256i b) {
    const __m256i ones = _mm256_set1_epi8(-1);
    const __m256i lowByte = _mm256_set1_epi16(0x00FF), highByte = _mm256_set1_epi16(static_cast<short>(0xFF00));
    // min(255, 255 - s + a) = 255 - subs(s, a), whose distance from 128 is
    // |127 - subs(s, a)|: subs(s, a) ^ 127 read as a signed byte.
    const __m256i blurred =
        _mm256_xor_si256(_mm256_abs_epi8(_mm256_xor_si256(_mm256_subs_epu8(s, a), _mm256_set1_epi8(127))), ones);
    const __m256i inverted = DistanceFrom128(_mm256_adds_epu8(s, b));  // 0..128
    // Below 128 the overlay is (inverted * blurred) >> 7, at most 253: each
    // byte of inverted multiplies alone (maddubs, the other byte of its
    // 16-bit pair zeroed) and the quotient goes back to the byte it came
    // from. Inverted is 128 only where s + b is 0, so s = 0 and blurred =
    // 128: there the byte multiplies as -128, its quotient kept in the byte
    // is 128, and the overlay is 255 - ((127 * 127) >> 7) = 129, one more.
    const __m256i even = _mm256_and_si256(
        _mm256_srli_epi16(_mm256_maddubs_epi16(blurred, _mm256_and_si256(inverted, lowByte)), 7), lowByte);
    const __m256i odd = _mm256_and_si256(
        _mm256_slli_epi16(_mm256_maddubs_epi16(blurred, _mm256_and_si256(inverted, highByte)), 1), highByte);
    const __m256i at128 = _mm256_cmpeq_epi8(inverted, _mm256_set1_epi8(static_cast<char>(128)));
    const __m256i detail = _mm256_sub_epi8(_mm256_or_si256(even, odd), at128);
    // t = min(v, 255 - v) = min(d, 255 - d), and v >= 128 exactly where
    // d <= 127, that is where t is d itself.
    const __m256i t = _mm256_min_epu8(detail, _mm256_xor_si256(detail, ones));
    return _mm256_xor_si256(Cubic(t), _mm256_cmpeq_epi8(t, detail));
}

// BlendedByte(v, m) for 32 bytes, m already spread to the bytes:
// v + floor(k m / 255) - 20, clamped at 0, with k = min(50, 255 - v).
VELUMIO_AVX2 inline __m256i Blended(__m256i v, __m256i m) {
    const __m256i lowByte = _mm256_set1_epi16(0x00FF), highByte = _mm256_set1_epi16(static_cast<short>(0xFF00));
    const __m256i one = _mm256_set1_epi16(1), k257 = _mm256_set1_epi16(257);
    const __m256i k = _mm256_sub_epi8(_mm256_adds_epu8(v, _mm256_set1_epi8(50)), v);
    // Unsigned m times k <= 50 per byte, the other byte of the pair zeroed:
    // one product per 16-bit lane, at most 12750.
    const __m256i even = _mm256_maddubs_epi16(m, _mm256_and_si256(k, lowByte));
    const __m256i odd = _mm256_maddubs_epi16(m, _mm256_and_si256(k, highByte));
    // floor(p / 255) = ((p + 1) * 257) >> 16 while the quotient is below 256.
    const __m256i qEven = _mm256_mulhi_epu16(_mm256_add_epi16(even, one), k257);
    const __m256i qOdd = _mm256_mulhi_epu16(_mm256_add_epi16(odd, one), k257);
    const __m256i q = _mm256_or_si256(qEven, _mm256_slli_epi16(qOdd, 8));
    return _mm256_subs_epu8(_mm256_add_epi8(v, q), _mm256_set1_epi8(20));
}

// floor((a + b + c + e) / 4) without leaving 8 bits (see the portable
// kernel's Quarter).
VELUMIO_AVX2 inline __m256i Quarter(__m256i a, __m256i b, __m256i c, __m256i e) {
    const __m256i p = _mm256_avg_epu8(a, b), q = _mm256_avg_epu8(c, e);
    const __m256i odd = _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(p, q), _mm256_xor_si256(a, b)),
                                        _mm256_xor_si256(c, e));
    return _mm256_sub_epi8(_mm256_avg_epu8(p, q), _mm256_and_si256(odd, _mm256_set1_epi8(1)));
}

VELUMIO_AVX2 inline void GreenBlock(const TTables& t, const std::uint8_t* bgr, __m256i flip, std::uint8_t* dst) {
    Store32(dst, _mm256_xor_si256(Green(t, LoadLanes(bgr), LoadLanes(bgr + 16), LoadLanes(bgr + 32)), flip));
}

VELUMIO_AVX2 inline void MaskBlendBlock(const TTables& t, std::uint8_t* bgr, const std::uint8_t* a,
                                        const std::uint8_t* b) {
    const __m256i v0 = LoadLanes(bgr), v1 = LoadLanes(bgr + 16), v2 = LoadLanes(bgr + 32);
    const __m256i m = Level(Green(t, v0, v1, v2), Load32(a), Load32(b));
    StoreLanes(bgr, Blended(v0, _mm256_shuffle_epi8(m, t.spread[0])));
    StoreLanes(bgr + 16, Blended(v1, _mm256_shuffle_epi8(m, t.spread[1])));
    StoreLanes(bgr + 32, Blended(v2, _mm256_shuffle_epi8(m, t.spread[2])));
}

}  // namespace

bool Supported() {
    __builtin_cpu_init();  // may run from a static initialiser, before the runtime's own
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

// out[x] for 32 x from x0 on. Each sample is used twice; loaded into a
// register once, not folded twice into the arithmetic as the compiler likes
// to: the blur is the engine's hottest loop and loads are what it has least.
VELUMIO_AVX2 inline void BlurBlock(const std::uint8_t* u, const std::uint8_t* l, std::uint8_t* out, int x0) {
    __m256i a = Load32(u + x0 - 3), b = Load32(l + x0 - 3), c = Load32(u + x0 + 3), e = Load32(l + x0 + 3);
    asm("" : "+x"(a), "+x"(b), "+x"(c), "+x"(e));
    Store32(out + x0, Quarter(a, b, c, e));
}

VELUMIO_AVX2 void BlurRowInterior(const std::uint8_t* u, const std::uint8_t* l, std::uint8_t* out, int w) {
    const int end = w - 3;  // one past the last interior x
    int x = 3;
    if (end - x < kBlock) {
        for (; x < end; ++x) out[x] = static_cast<std::uint8_t>((u[x - 3] + l[x - 3] + u[x + 3] + l[x + 3]) >> 2);
        return;
    }
    for (; x + 2 * kBlock <= end; x += 2 * kBlock) {
        BlurBlock(u, l, out, x);
        BlurBlock(u, l, out, x + kBlock);
    }
    if (x + kBlock <= end) {
        BlurBlock(u, l, out, x);
        x += kBlock;
    }
    if (x < end) BlurBlock(u, l, out, end - kBlock);  // overlaps the previous block: same values again
}

VELUMIO_AVX2 void GreenRow(const std::uint8_t* bgr, int w, bool invert, std::uint8_t* dst) {
    const TTables t = LoadTables();
    const __m256i flip = _mm256_set1_epi8(invert ? -1 : 0);
    int x = 0;
    for (; x + kBlock <= w; x += kBlock) GreenBlock(t, bgr + 3 * x, flip, dst + x);
    if (x < w) {  // the row's end through a block on the stack, never past the row
        alignas(32) std::uint8_t pixels[3 * kBlock] = {}, green[kBlock];
        std::memcpy(pixels, bgr + 3 * x, 3 * static_cast<std::size_t>(w - x));
        GreenBlock(t, pixels, flip, green);
        std::memcpy(dst + x, green, static_cast<std::size_t>(w - x));
    }
}

VELUMIO_AVX2 void MaskBlendRow(std::uint8_t* bgr, const std::uint8_t* a, const std::uint8_t* b, int w) {
    const TTables t = LoadTables();
    int x = 0;
    for (; x + kBlock <= w; x += kBlock) MaskBlendBlock(t, bgr + 3 * x, a + x, b + x);
    if (x < w) {
        const std::size_t n = static_cast<std::size_t>(w - x);
        alignas(32) std::uint8_t pixels[3 * kBlock] = {}, aa[kBlock] = {}, bb[kBlock] = {};
        std::memcpy(pixels, bgr + 3 * x, 3 * n);
        std::memcpy(aa, a + x, n);
        std::memcpy(bb, b + x, n);
        MaskBlendBlock(t, pixels, aa, bb);
        std::memcpy(bgr + 3 * x, pixels, 3 * n);
    }
}

}  // namespace skinsmooth::avx2

#else

namespace skinsmooth::avx2 {
bool Supported() { return false; }
void BlurRowInterior(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, int) {}
void GreenRow(const std::uint8_t*, int, bool, std::uint8_t*) {}
void MaskBlendRow(std::uint8_t*, const std::uint8_t*, const std::uint8_t*, int) {}
}  // namespace skinsmooth::avx2

#endif
