// The fast turns must give exactly the literal turns' bytes: every size up
// to 40 x 40 (empty, 1-pixel strips and odd sizes included), sizes around
// the tile edges and the vector widths, and pictures large enough for two
// threads, on one and two threads and on each instruction set the kernels
// were built for that this CPU runs. The mirrors and diagonal mirrors, which have no literal form of
// their own, are checked against their per-pixel mapping.
#include "Rotate.h"
#include "RotateFast.h"
#include "RotateRows.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

TBitmap Noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i) b.ScanLine(y)[i] = static_cast<std::uint8_t>(rng());
    return b;
}

std::string Size(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// Compares all three fast turns with the literal ones on one picture.
void ExpectSameAsLiteral(const TBitmap& src, int threads) {
    struct TPair {
        const char* name;
        void (*literal)(TBitmap&);
        TBitmap (*fast)(const TBitmap&, int);
    };
    const TPair pairs[] = {{"clockwise", RotateClockwise, RotateClockwiseFast},
                           {"counter-clockwise", RotateCounterClockwise, RotateCounterClockwiseFast},
                           {"half turn", RotateHalfTurn, RotateHalfTurnFast}};
    for (const TPair& p : pairs) {
        TBitmap expected = src;
        p.literal(expected);
        const TBitmap before = src;
        TBitmap got = p.fast(src, threads);
        ASSERT_EQ(got.Width(), expected.Width()) << p.name << ' ' << Size(src.Width(), src.Height());
        ASSERT_EQ(got.Height(), expected.Height()) << p.name << ' ' << Size(src.Width(), src.Height());
        ASSERT_TRUE(got.SamePixels(expected)) << p.name << ' ' << Size(src.Width(), src.Height()) << ", "
                                              << threads << " thread(s)";
        ASSERT_TRUE(src.SamePixels(before)) << p.name << " changed its source";
        // Row padding must be zero: the BMP writer and the GUI see whole rows.
        const int rowBytes = 3 * got.Width();
        for (int y = 0; y < got.Height(); ++y)
            for (int i = rowBytes; i < got.Stride(); ++i) ASSERT_EQ(got.ScanLine(y)[i], 0) << p.name;
    }
}

// Runs body once per kernel target, the best one restored afterwards.
template <class Body>
void OnEachTarget(Body body) {
    for (const std::string& target : rotate::KernelTargets()) {
        SCOPED_TRACE(target);
        rotate::UseKernelTarget(target);
        body();
    }
    rotate::UseKernelTarget("");
}

TEST(RotateFast, EverySmallSizeMatchesTheLiteralTurns) {
    OnEachTarget([] {
        for (int h = 0; h <= 40; ++h)
            for (int w = 0; w <= 40; ++w) ExpectSameAsLiteral(Noise(w, h, 1000u * w + h), 1);
    });
}

// Tiles are 256 destination rows (source columns) by 32 destination columns
// (source rows); vectors hold 4 to 16 pixels.
TEST(RotateFast, SizesAroundTheTileEdgesMatch) {
    const int edges[] = {1, 21, 22, 31, 32, 33, 47, 48, 49, 63, 64, 65, 255, 256, 257, 300};
    OnEachTarget([&] {
        for (int h : edges)
            for (int w : edges) ExpectSameAsLiteral(Noise(w, h, 7u * w + 13u * h), 1);
    });
}

TEST(RotateFast, LargePicturesMatchOnOneAndTwoThreads) {
    const std::vector<std::pair<int, int>> sizes = {{1031, 1029}, {1500, 701}, {4097, 257}, {3, 400000}, {400000, 3}};
    for (auto [w, h] : sizes) {
        const TBitmap src = Noise(w, h, static_cast<unsigned>(w ^ h));
        for (int threads : {1, 2}) ExpectSameAsLiteral(src, threads);
    }
}

// The mirrors against their mappings, written out pixel by pixel here.
TEST(RotateFast, MirrorsFollowTheirMappings) {
    struct TMirror {
        const char* name;
        TBitmap (*fast)(const TBitmap&, int);
        bool swaps;
        // Destination (column, row) of source pixel (x, y) in a w x h picture.
        std::pair<int, int> (*place)(int x, int y, int w, int h);
    };
    const TMirror mirrors[] = {
        {"left-right", MirrorLeftRightFast, false, [](int x, int y, int w, int) { return std::pair{w - 1 - x, y}; }},
        {"top-bottom", MirrorTopBottomFast, false, [](int x, int y, int, int h) { return std::pair{x, h - 1 - y}; }},
        {"transpose", TransposeFast, true, [](int x, int y, int, int) { return std::pair{y, x}; }},
        {"transverse", TransverseFast, true,
         [](int x, int y, int w, int h) { return std::pair{h - 1 - y, w - 1 - x}; }},
    };
    const std::vector<std::pair<int, int>> sizes = {{0, 0}, {0, 3}, {3, 0}, {1, 1}, {1, 9}, {9, 1},
                                                    {5, 3}, {65, 130}, {1100, 1000}};
    for (const TMirror& m : mirrors)
        for (auto [w, h] : sizes)
            for (int threads : {1, 2}) {
                SCOPED_TRACE(std::string(m.name) + ' ' + Size(w, h) + ", threads " + std::to_string(threads));
                const TBitmap src = Noise(w, h, 99u + w + h);
                TBitmap got = m.fast(src, threads);
                ASSERT_EQ(got.Width(), m.swaps ? h : w);
                ASSERT_EQ(got.Height(), m.swaps ? w : h);
                bool same = true;
                for (int y = 0; y < h && same; ++y)
                    for (int x = 0; x < w && same; ++x) {
                        auto [c, r] = m.place(x, y, w, h);
                        same = std::equal(src.ScanLine(y) + 3 * x, src.ScanLine(y) + 3 * x + 3, got.ScanLine(r) + 3 * c);
                    }
                EXPECT_TRUE(same);
            }
}

}  // namespace
