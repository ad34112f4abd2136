// SIMD row kernels of the fast smoothing engine (declared in
// SkinSmoothRows.h), compiled for every instruction set Highway targets and
// chosen at run time; they give way to the hand-written ones of
// SkinSmoothAvx2.cpp where AVX2 is the best the CPU has, and to those of
// SkinSmoothVbmi.cpp on CPUs with AVX-512 VBMI. Each must equal its scalar
// formula bit for bit; the engine's equivalence tests run them on every
// target this CPU has.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "SkinSmoothKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "KernelTargets.h"
#include "SkinSmoothRows.h"

HWY_BEFORE_NAMESPACE();
namespace skinsmooth {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane cannot be split into byte halves: plain loops for CPUs without
// SSSE3.
void BlurRowInterior(const std::uint8_t* HWY_RESTRICT u, const std::uint8_t* HWY_RESTRICT l,
                     std::uint8_t* HWY_RESTRICT out, int w) {
    for (int x = 3; x < w - 3; ++x) out[x] = static_cast<std::uint8_t>((u[x - 3] + l[x - 3] + u[x + 3] + l[x + 3]) >> 2);
}

void GreenRow(const std::uint8_t* HWY_RESTRICT bgr, int w, bool invert, std::uint8_t* HWY_RESTRICT dst) {
    const std::uint8_t f = invert ? 0xFF : 0;
    for (int x = 0; x < w; ++x) dst[x] = static_cast<std::uint8_t>(bgr[3 * x + 1] ^ f);
}

void MaskBlendRow(std::uint8_t* HWY_RESTRICT bgr, const std::uint8_t* HWY_RESTRICT a,
                  const std::uint8_t* HWY_RESTRICT b, int w) {
    for (int x = 0; x < w; ++x) {
        std::uint8_t* p = bgr + 3 * x;
        int m = MaskLevel(p[1], a[x], b[x]);
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(BlendedByte(p[c], m));
    }
}
#else
using D8 = hn::ScalableTag<std::uint8_t>;
using V8 = hn::Vec<D8>;
using D16 = hn::Repartition<std::uint16_t, D8>;
using V16 = hn::Vec<D16>;

// floor((a + b + c + e) / 4) without leaving 8 bits. With p = ceil((a+b)/2)
// and q = ceil((c+e)/2) the sum is 2(p + q) minus the pairs' odd bits, and
// floor(sum / 4) = ceil((p + q) / 2) - 1 exactly when p + q is odd or either
// pair was odd (checked for all 2^32 inputs).
HWY_INLINE V8 Quarter(D8 d, V8 a, V8 b, V8 c, V8 e) {
    const V8 p = hn::AverageRound(a, b), q = hn::AverageRound(c, e);
    const V8 odd = hn::Or(hn::Or(hn::Xor(p, q), hn::Xor(a, b)), hn::Xor(c, e));
    return hn::Sub(hn::AverageRound(p, q), hn::And(odd, hn::Set(d, 1)));
}

void BlurRowInterior(const std::uint8_t* HWY_RESTRICT u, const std::uint8_t* HWY_RESTRICT l,
                     std::uint8_t* HWY_RESTRICT out, int w) {
    const D8 d;
    const int n = static_cast<int>(hn::Lanes(d));
    const int end = w - 3;  // one past the last interior x
    int x = 3;
    if (end - x >= n) {
        for (; x + n <= end; x += n) {
            hn::StoreU(Quarter(d, hn::LoadU(d, u + x - 3), hn::LoadU(d, l + x - 3), hn::LoadU(d, u + x + 3),
                               hn::LoadU(d, l + x + 3)),
                       d, out + x);
        }
        if (x < end) {  // last vector overlaps the previous one: same values again
            x = end - n;
            hn::StoreU(Quarter(d, hn::LoadU(d, u + x - 3), hn::LoadU(d, l + x - 3), hn::LoadU(d, u + x + 3),
                               hn::LoadU(d, l + x + 3)),
                       d, out + x);
        }
        return;
    }
    for (; x < end; ++x) out[x] = static_cast<std::uint8_t>((u[x - 3] + l[x - 3] + u[x + 3] + l[x + 3]) >> 2);
}

void GreenRow(const std::uint8_t* HWY_RESTRICT bgr, int w, bool invert, std::uint8_t* HWY_RESTRICT dst) {
    const D8 d;
    const int n = static_cast<int>(hn::Lanes(d));
    const V8 flip = hn::Set(d, invert ? 0xFF : 0);
    int x = 0;
    for (; x + n <= w; x += n) {
        V8 b, g, r;
        hn::LoadInterleaved3(d, bgr + 3 * x, b, g, r);
        hn::StoreU(hn::Xor(g, flip), d, dst + x);
    }
    const std::uint8_t f = invert ? 0xFF : 0;
    for (; x < w; ++x) dst[x] = static_cast<std::uint8_t>(bgr[3 * x + 1] ^ f);
}

// (a * b) >> 7 per byte, for operands whose product stays below 32768 (then
// the result fits the byte). Even and odd bytes are multiplied in 16-bit lanes
// of their own so nothing crosses lanes.
HWY_INLINE V8 MulShift7(D8 d, V8 a, V8 b) {
    const D16 d16;
    const V16 lowByte = hn::Set(d16, 0x00FF);
    const V16 a16 = hn::BitCast(d16, a), b16 = hn::BitCast(d16, b);
    // Lanes whose branch is not taken may overflow: keep each half in its byte.
    const V16 even = hn::And(hn::ShiftRight<7>(hn::Mul(hn::And(a16, lowByte), hn::And(b16, lowByte))), lowByte);
    const V16 oddProduct = hn::Mul(hn::ShiftRight<8>(a16), hn::ShiftRight<8>(b16));
    const V16 odd = hn::AndNot(lowByte, hn::ShiftLeft<1>(oddProduct));
    return hn::BitCast(d, hn::Or(even, odd));
}

// Overlay(a, d, test) of the literal procedures, for inputs where the product
// in the taken branch stays in range (true for every use below).
HWY_INLINE V8 OverlayV(D8 d, V8 a, V8 dv, V8 test) {
    const V8 low = MulShift7(d, a, dv);
    const V8 high = hn::Not(MulShift7(d, hn::Not(a), hn::Not(dv)));
    return hn::IfThenElse(hn::Lt(test, hn::Set(d, 128)), low, high);
}

HWY_INLINE V8 DistanceFrom128V(D8 d, V8 v) {
    const V8 c128 = hn::Set(d, 128);
    return hn::Or(hn::SaturatedSub(v, c128), hn::SaturatedSub(c128, v));
}

HWY_INLINE V8 MaskLevelV(D8 d, V8 s, V8 a, V8 b) {
    const V8 blurred = hn::Not(DistanceFrom128V(d, hn::SaturatedAdd(hn::Not(s), a)));
    const V8 inverted = DistanceFrom128V(d, hn::SaturatedAdd(s, b));  // 0..128
    const V8 detail = OverlayV(d, inverted, blurred, inverted);
    const V8 v = hn::Not(detail);
    const V8 self = OverlayV(d, v, v, v);
    return OverlayV(d, v, self, self);
}

// floor(k * m / 255) for k <= 50: (p + 1) * 257 >> 16 is exact while the
// quotient stays below 256.
HWY_INLINE V8 BoostV(D8 d, V8 k, V16 mEven, V16 mOdd) {
    const D16 d16;
    const V16 lowByte = hn::Set(d16, 0x00FF);
    const V16 one = hn::Set(d16, 1), k257 = hn::Set(d16, 257);
    const V16 k16 = hn::BitCast(d16, k);
    const V16 even = hn::MulHigh(hn::Add(hn::Mul(hn::And(k16, lowByte), mEven), one), k257);
    const V16 odd = hn::MulHigh(hn::Add(hn::Mul(hn::ShiftRight<8>(k16), mOdd), one), k257);
    return hn::BitCast(d, hn::Or(even, hn::ShiftLeft<8>(odd)));
}

// BlendedByte(v, m) = v + floor(min(50, 255 - v) * m / 255) - 20, clamped at 0:
// the +50 copy differs from v by k = min(50, 255 - v), so the blend only adds
// a share of k.
HWY_INLINE V8 BlendedV(D8 d, V8 v, V16 mEven, V16 mOdd) {
    const V8 k = hn::Sub(hn::SaturatedAdd(v, hn::Set(d, 50)), v);
    return hn::SaturatedSub(hn::Add(v, BoostV(d, k, mEven, mOdd)), hn::Set(d, 20));
}

void MaskBlendRow(std::uint8_t* HWY_RESTRICT bgr, const std::uint8_t* HWY_RESTRICT a,
                  const std::uint8_t* HWY_RESTRICT b, int w) {
    const D8 d;
    const D16 d16;
    const int n = static_cast<int>(hn::Lanes(d));
    int x = 0;
    for (; x + n <= w; x += n) {
        V8 blue, green, red;
        hn::LoadInterleaved3(d, bgr + 3 * x, blue, green, red);
        const V16 m16 = hn::BitCast(d16, MaskLevelV(d, green, hn::LoadU(d, a + x), hn::LoadU(d, b + x)));
        const V16 mEven = hn::And(m16, hn::Set(d16, 0x00FF)), mOdd = hn::ShiftRight<8>(m16);
        hn::StoreInterleaved3(BlendedV(d, blue, mEven, mOdd), BlendedV(d, green, mEven, mOdd),
                              BlendedV(d, red, mEven, mOdd), d, bgr + 3 * x);
    }
    for (; x < w; ++x) {
        std::uint8_t* p = bgr + 3 * x;
        int m = MaskLevel(p[1], a[x], b[x]);
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(BlendedByte(p[c], m));
    }
}

#endif  // HWY_TARGET == HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace skinsmooth
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace skinsmooth {

HWY_EXPORT(BlurRowInterior);
HWY_EXPORT(GreenRow);
HWY_EXPORT(MaskBlendRow);

namespace {
constexpr const char* kVbmiName = "AVX512_VBMI";

// Who runs the rows: Highway's kernels for the instruction set it has
// picked, or the hand-written ones that beat them there (AVX2, AVX-512
// VBMI).
enum class TKernels { Highway, Avx2, Vbmi };

TKernels kernels = TKernels::Highway;

// The instruction set Highway dispatches to now (the best it allows).
std::int64_t HighwayTarget() {
    const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
    return targets.empty() ? 0 : targets.front();
}

// Chooses the kernels for a name of KernelTargets() ("" = the best).
void Select(const std::string& name) {
    kerneltargets::Use(name);  // the VBMI name is no Highway target: Highway's best
    if (vbmi::Supported() && (name.empty() || name == kVbmiName))
        kernels = TKernels::Vbmi;
    else if (avx2::Supported() && HighwayTarget() == HWY_AVX2)
        kernels = TKernels::Avx2;
    else
        kernels = TKernels::Highway;
}

const bool selected = (Select(""), true);
}  // namespace

void BlurRowInterior(const std::uint8_t* u, const std::uint8_t* l, std::uint8_t* out, int w) {
    if (kernels == TKernels::Vbmi) return vbmi::BlurRowInterior(u, l, out, w);
    if (kernels == TKernels::Avx2) return avx2::BlurRowInterior(u, l, out, w);
    HWY_DYNAMIC_DISPATCH(BlurRowInterior)(u, l, out, w);
}

void GreenRow(const std::uint8_t* bgr, int w, bool invert, std::uint8_t* dst) {
    if (kernels == TKernels::Vbmi) return vbmi::GreenRow(bgr, w, invert, dst);
    if (kernels == TKernels::Avx2) return avx2::GreenRow(bgr, w, invert, dst);
    HWY_DYNAMIC_DISPATCH(GreenRow)(bgr, w, invert, dst);
}

void MaskBlendRow(std::uint8_t* bgr, const std::uint8_t* a, const std::uint8_t* b, int w) {
    if (kernels == TKernels::Vbmi) return vbmi::MaskBlendRow(bgr, a, b, w);
    if (kernels == TKernels::Avx2) return avx2::MaskBlendRow(bgr, a, b, w);
    HWY_DYNAMIC_DISPATCH(MaskBlendRow)(bgr, a, b, w);
}

bool VbmiInUse() { return kernels == TKernels::Vbmi; }

std::vector<std::string> KernelTargets() {
    std::vector<std::string> names;
    if (vbmi::Supported()) names.emplace_back(kVbmiName);
    for (const std::string& name : kerneltargets::Available()) names.push_back(name);
    return names;
}

void UseKernelTarget(const std::string& name) { Select(name); }

}  // namespace skinsmooth
#endif  // HWY_ONCE
