// Pseudo-random test pictures for the byte-for-byte comparisons of a fast
// engine with its literal form, and a readable first difference.
#pragma once

#include "Bitmap.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace testimages {

enum class Kind { Noise, Flat, Edges, Portrait };

// Noise: every byte random. Flat: a few large uniform blocks with a little
// noise in places (the mask sits near 130). Edges: rectangles of hard 0 and
// 255 on mid gray (saturating sums and the far-edge rows). Portrait: smooth
// gradients with fine texture, like skin.
inline TBitmap MakeImage(int w, int h, Kind kind, unsigned seed) {
    std::mt19937 rng(seed);
    TBitmap b(w, h);
    auto fill = [&](int x0, int y0, int x1, int y1, int v) {
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) std::memset(b.ScanLine(y) + 3 * x, v, 3);
    };
    switch (kind) {
        case Kind::Noise:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < 3 * w; ++x) b.ScanLine(y)[x] = static_cast<std::uint8_t>(rng());
            break;
        case Kind::Flat:
            fill(0, 0, w, h, static_cast<int>(rng() % 256));
            for (int i = 0; i < 4; ++i) {
                int x = static_cast<int>(rng() % w), y = static_cast<int>(rng() % h);
                fill(x, y, x + 1 + static_cast<int>(rng() % w), y + 1 + static_cast<int>(rng() % h), static_cast<int>(rng() % 256));
            }
            for (int i = 0; i < (w * h) / 16; ++i)
                b.ScanLine(static_cast<int>(rng() % h))[rng() % (3 * w)] = static_cast<std::uint8_t>(rng());
            break;
        case Kind::Edges:
            fill(0, 0, w, h, 128);
            for (int i = 0; i < 6; ++i) {
                int x = static_cast<int>(rng() % w), y = static_cast<int>(rng() % h);
                fill(x, y, x + 1 + static_cast<int>(rng() % 9), y + 1 + static_cast<int>(rng() % 9), i % 2 ? 255 : 0);
            }
            break;
        case Kind::Portrait:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::uint8_t* p = b.ScanLine(y) + 3 * x;
                    int base = 60 + (140 * x) / std::max(1, w) + (50 * y) / std::max(1, h);
                    int grain = static_cast<int>(rng() % 25) - 12;
                    p[0] = static_cast<std::uint8_t>(std::clamp(base - 40 + grain, 0, 255));
                    p[1] = static_cast<std::uint8_t>(std::clamp(base + grain, 0, 255));
                    p[2] = static_cast<std::uint8_t>(std::clamp(base + 30 + grain, 0, 255));
                }
            break;
    }
    return b;
}

// Every byte random (mt19937 from seed).
inline TBitmap Noise(int w, int h, unsigned seed) { return MakeImage(w, h, Kind::Noise, seed); }

inline const char* Name(Kind kind) {
    switch (kind) {
        case Kind::Noise: return "noise";
        case Kind::Flat: return "flat";
        case Kind::Edges: return "edges";
        case Kind::Portrait: return "portrait";
    }
    return "?";
}

// First differing byte, for a readable failure.
inline std::string FirstDifference(const TBitmap& got, const TBitmap& want) {
    for (int y = 0; y < std::min(got.Height(), want.Height()); ++y)
        for (int x = 0; x < 3 * std::min(got.Width(), want.Width()); ++x)
            if (got.ScanLine(y)[x] != want.ScanLine(y)[x])
                return "pixel (" + std::to_string(x / 3) + ", " + std::to_string(y) + ") byte " + std::to_string(x % 3) +
                       ": " + std::to_string(got.ScanLine(y)[x]) + " instead of " + std::to_string(want.ScanLine(y)[x]);
    return got.Width() != want.Width() || got.Height() != want.Height() ? "sizes differ" : "no pixel differs";
}

inline std::string SizeName(int w, int h, Kind kind) {
    return std::to_string(w) + "x" + std::to_string(h) + " " + Name(kind);
}

}  // namespace testimages
