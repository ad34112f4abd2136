// Row kernel of the fast sharpening (SharpenFast.h): the per-byte formula
// in scalar form, the meaning of the SIMD kernel, and the dispatched row
// (its instruction set can be forced through KernelTargets.h).
// Internal to the engine.
#pragma once

#include <cstdint>

namespace sharpen {

// One byte from its own value c and the sum n of its eight neighbours:
// (16 c - n) div 8 clamped to 0..255. A negative quotient clamps to 0
// whether it was truncated or floored, so an arithmetic shift serves.
constexpr std::uint8_t SharpenedByte(int c, int n) {
    const int v = (16 * c - n) >> 3;
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Output row y of a w-pixel picture (w >= 3) from source rows y - 1, y and
// y + 1: the first and last pixel copied from mid, every other byte
// sharpened. out must not overlap the source rows.
void SharpenRow(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down, std::uint8_t* out, int w);

}  // namespace sharpen
