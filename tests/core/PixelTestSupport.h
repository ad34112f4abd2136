// Helpers shared by the pixel-procedure tests: random pictures and a
// readable account of where two pictures first differ.
#pragma once

#include "Bitmap.h"

#include <cstdint>
#include <random>
#include <string>

namespace pixeltest {

// Every byte random (mt19937 from seed).
inline TBitmap Noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x) b.ScanLine(y)[x] = static_cast<std::uint8_t>(rng());
    return b;
}

// The first differing byte, or the sizes, for a failure message.
inline std::string FirstDifference(const TBitmap& got, const TBitmap& want) {
    if (got.Width() != want.Width() || got.Height() != want.Height()) return "sizes differ";
    for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < 3 * want.Width(); ++x)
            if (got.ScanLine(y)[x] != want.ScanLine(y)[x])
                return "pixel (" + std::to_string(x / 3) + ", " + std::to_string(y) + ") byte " + std::to_string(x % 3) +
                       ": " + std::to_string(got.ScanLine(y)[x]) + " instead of " + std::to_string(want.ScanLine(y)[x]);
    return "no difference";
}

}  // namespace pixeltest
