// The fused adjustment's row kernel for AVX-512 with VBMI (declared in
// AdjustFast.cpp, which uses it where the CPU has VBMI, under the same switch
// as the smoothing's VBMI kernels). The portable
// kernel splits rows into planes and back with long shuffle sequences and
// works brightness and contrast out in 16-bit arithmetic; with VBMI's
// 128-entry byte permutes a plane comes out of a row in three instructions,
// brightness-then-contrast is one 256-entry table lookup in four, and the
// saturating pack does the saturation's clamp for free. Must equal the
// portable kernel (and so the literal steps) byte for byte.
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// GCC 12's AVX-512 headers fill unused operands with a self-initialised
// "undefined" vector, which -Wmaybe-uninitialized reports at every use.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <array>

#define VELUMIO_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace adjustfast::vbmi {
namespace {

using TLanes = std::array<std::uint8_t, 64>;

template <class F>
constexpr TLanes Lanes(F f) {
    TLanes lanes{};
    for (int i = 0; i < 64; ++i) lanes[i] = static_cast<std::uint8_t>(f(i));
    return lanes;
}

template <class F>
constexpr std::uint64_t Bits(F f) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 64; ++i)
        if (f(i)) bits |= std::uint64_t{1} << i;
    return bits;
}

// Splitting: byte 3p + c of the 192 loaded is channel c of pixel p. Those
// below 128 come from the first two vectors, the others from the last two.
constexpr TLanes kFromFirst[3] = {Lanes([](int p) { return 3 * p < 128 ? 3 * p : 0; }),
                                  Lanes([](int p) { return 3 * p + 1 < 128 ? 3 * p + 1 : 0; }),
                                  Lanes([](int p) { return 3 * p + 2 < 128 ? 3 * p + 2 : 0; })};
constexpr TLanes kFromLast[3] = {Lanes([](int p) { return 3 * p >= 128 ? 3 * p - 64 : 64; }),
                                 Lanes([](int p) { return 3 * p + 1 >= 128 ? 3 * p + 1 - 64 : 64; }),
                                 Lanes([](int p) { return 3 * p + 2 >= 128 ? 3 * p + 2 - 64 : 64; })};
constexpr std::uint64_t kLast[3] = {Bits([](int p) { return 3 * p >= 128; }), Bits([](int p) { return 3 * p + 1 >= 128; }),
                                    Bits([](int p) { return 3 * p + 2 >= 128; })};

// Packing the even pixels' words with the odd pixels' leaves pixel
// p = 16L + 2m + e at byte 16L + 8e + m.
constexpr int Packed(int p) { return 16 * (p / 16) + 8 * (p % 2) + (p % 16) / 2; }

// Joining: output byte o of vector k is channel o % 3 of pixel o / 3, from
// the packed blue and green (one two-table permute) or red (a masked one).
constexpr TLanes JoinBlueGreen(int k) {
    return Lanes([k](int j) {
        const int o = 64 * k + j;
        return o % 3 == 2 ? 0 : Packed(o / 3) + (o % 3 == 1 ? 64 : 0);
    });
}
constexpr TLanes JoinRed(int k) {
    return Lanes([k](int j) {
        const int o = 64 * k + j;
        return o % 3 == 2 ? Packed(o / 3) : 0;
    });
}
constexpr std::uint64_t RedBytes(int k) { return Bits([k](int j) { return (64 * k + j) % 3 == 2; }); }
constexpr TLanes kJoinBlueGreen[3] = {JoinBlueGreen(0), JoinBlueGreen(1), JoinBlueGreen(2)};
constexpr TLanes kJoinRed[3] = {JoinRed(0), JoinRed(1), JoinRed(2)};
constexpr std::uint64_t kRed[3] = {RedBytes(0), RedBytes(1), RedBytes(2)};

VELUMIO_VBMI inline __m512i Load(const TLanes& lanes) { return _mm512_loadu_si512(lanes.data()); }

}  // namespace

// Pixels 0 .. count / 64 * 64 - 1 of the row; the caller does the rest.
// k: the saturation factor; map: brightness then contrast, per byte.
VELUMIO_VBMI void Row(const std::uint8_t* src, std::uint8_t* dst, int count, int k, const std::uint8_t* map) {
    const __m512i table0 = _mm512_loadu_si512(map), table1 = _mm512_loadu_si512(map + 64);
    const __m512i table2 = _mm512_loadu_si512(map + 128), table3 = _mm512_loadu_si512(map + 192);
    const __m512i factor = _mm512_set1_epi16(static_cast<short>(k));
    const __m512i third = _mm512_set1_epi16(21846);
    const __m512i lowByte = _mm512_set1_epi16(0x00FF), highByte = _mm512_set1_epi16(static_cast<short>(0xFF00));
    __m512i first[3], last[3], joinBlueGreen[3], joinRed[3];
    for (int c = 0; c < 3; ++c) {
        first[c] = Load(kFromFirst[c]);
        last[c] = Load(kFromLast[c]);
        joinBlueGreen[c] = Load(kJoinBlueGreen[c]);
        joinRed[c] = Load(kJoinRed[c]);
    }
    for (int x = 0; x + 64 <= count; x += 64) {
        const std::uint8_t* in = src + 3 * x;
        const __m512i v0 = _mm512_loadu_si512(in), v1 = _mm512_loadu_si512(in + 64), v2 = _mm512_loadu_si512(in + 128);
        __m512i plane[3];
        for (int c = 0; c < 3; ++c)
            plane[c] = _mm512_mask_blend_epi8(kLast[c], _mm512_permutex2var_epi8(v0, first[c], v1),
                                              _mm512_permutex2var_epi8(v1, last[c], v2));
        // Saturation per 16-bit lane, even pixels and odd pixels apart:
        // gray - (gray * k >> 8) + (c * k >> 8); the pack limits it to 0..255.
        __m512i even[3], odd[3];
        for (int c = 0; c < 3; ++c) {
            even[c] = _mm512_and_si512(plane[c], lowByte);
            odd[c] = _mm512_srli_epi16(plane[c], 8);
        }
        const __m512i grayEven =
            _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_add_epi16(even[0], even[1]), even[2]), third);
        const __m512i grayOdd = _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_add_epi16(odd[0], odd[1]), odd[2]), third);
        const __m512i baseEven = _mm512_sub_epi16(grayEven, _mm512_mulhi_epu16(_mm512_slli_epi16(grayEven, 8), factor));
        const __m512i baseOdd = _mm512_sub_epi16(grayOdd, _mm512_mulhi_epu16(_mm512_slli_epi16(grayOdd, 8), factor));
        __m512i out[3];
        for (int c = 0; c < 3; ++c) {
            const __m512i tEven = _mm512_add_epi16(baseEven, _mm512_mulhi_epu16(_mm512_slli_epi16(plane[c], 8), factor));
            const __m512i tOdd =
                _mm512_add_epi16(baseOdd, _mm512_mulhi_epu16(_mm512_and_si512(plane[c], highByte), factor));
            const __m512i t = _mm512_packus_epi16(tEven, tOdd);
            const __m512i low = _mm512_permutex2var_epi8(table0, t, table1);
            const __m512i high = _mm512_permutex2var_epi8(table2, t, table3);
            out[c] = _mm512_mask_blend_epi8(_mm512_movepi8_mask(t), low, high);
        }
        std::uint8_t* o = dst + 3 * x;
        for (int v = 0; v < 3; ++v) {
            const __m512i blueGreen = _mm512_permutex2var_epi8(out[0], joinBlueGreen[v], out[1]);
            _mm512_storeu_si512(o + 64 * v, _mm512_mask_permutexvar_epi8(blueGreen, kRed[v], joinRed[v], out[2]));
        }
    }
}

}  // namespace adjustfast::vbmi

#else

namespace adjustfast::vbmi {
void Row(const std::uint8_t*, std::uint8_t*, int, int, const std::uint8_t*) {}
}  // namespace adjustfast::vbmi

#endif
