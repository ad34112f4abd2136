// Row kernels of the fast smoothing engine: the per-byte formulas in scalar
// form (used for row ends and as the meaning of the SIMD kernels) and the
// dispatched SIMD rows of SkinSmoothKernels.cpp. Internal to the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skinsmooth {

// |128 - v| for v in 0..255.
constexpr int DistanceFrom128(int v) { return v < 128 ? 128 - v : v - 128; }

// The overlay / hard-light formula with the test done on `test`.
constexpr int Overlay(int a, int d, int test) { return test < 128 ? (a * d) >> 7 : 255 - (((255 - a) * (255 - d)) >> 7); }

// Final mask level of one pixel from its green byte s and the two blurred
// planes a = blur(s) and b = blur(255 - s): BuildDetailMask then
// InvertAndOverlay, per byte.
constexpr int MaskLevel(int s, int a, int b) {
    int blurred = 255 - DistanceFrom128(255 - s + a < 255 ? 255 - s + a : 255);
    int inverted = DistanceFrom128(s + b < 255 ? s + b : 255);
    int detail = Overlay(inverted, blurred, inverted);
    int v = 255 - detail;
    int self = Overlay(v, v, v);
    return Overlay(v, self, self);
}

// One byte of the result: MaskBlend with the +50 copy at level m, then -20.
constexpr int BlendedByte(int v, int m) {
    int bright = v + 50 < 255 ? v + 50 : 255;
    int blended = (bright * m + v * (255 - m)) / 255 - 20;
    return blended < 0 ? 0 : blended;
}

// out[x] = (u[x-3] + l[x-3] + u[x+3] + l[x+3]) >> 2 for 3 <= x <= w - 4;
// other entries of out are left alone. out must not overlap u or l.
void BlurRowInterior(const std::uint8_t* u, const std::uint8_t* l, std::uint8_t* out, int w);

// dst[x] = green byte of pixel x of a BGR row (255 minus it when invert).
void GreenRow(const std::uint8_t* bgr, int w, bool invert, std::uint8_t* dst);

// In place on a BGR row: every byte v := BlendedByte(v, MaskLevel(green, a[x], b[x])).
void MaskBlendRow(std::uint8_t* bgr, const std::uint8_t* a, const std::uint8_t* b, int w);

// The same kernels for AVX-512 with VBMI, where the CPU has it
// (SkinSmoothVbmi.cpp); the dispatching kernels above use them when allowed.
namespace vbmi {
bool Supported();
void BlurRowInterior(const std::uint8_t* u, const std::uint8_t* l, std::uint8_t* out, int w);
void GreenRow(const std::uint8_t* bgr, int w, bool invert, std::uint8_t* dst);
void MaskBlendRow(std::uint8_t* bgr, const std::uint8_t* a, const std::uint8_t* b, int w);
}  // namespace vbmi

// The three kernels written for AVX2 (SkinSmoothAvx2.cpp), which the
// dispatching kernels use in place of the portable ones where AVX2 is the
// best the CPU has.
namespace avx2 {
bool Supported();
void BlurRowInterior(const std::uint8_t* u, const std::uint8_t* l, std::uint8_t* out, int w);
void GreenRow(const std::uint8_t* bgr, int w, bool invert, std::uint8_t* dst);
void MaskBlendRow(std::uint8_t* bgr, const std::uint8_t* a, const std::uint8_t* b, int w);
}  // namespace avx2

// The instruction sets the kernels were built for that this CPU runs, best
// first, and a switch to run them with one of those ("" = the best again).
// For tests and the benchmark.
std::vector<std::string> KernelTargets();
void UseKernelTarget(const std::string& name);
// Whether the hand-written VBMI kernels are in use (the CPU has VBMI and the
// switch above allows them); other operations' VBMI kernels follow it too.
bool VbmiInUse();

}  // namespace skinsmooth
