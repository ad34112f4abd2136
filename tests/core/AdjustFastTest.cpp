// The fused adjustment pass must give exactly the three literal steps'
// bytes: on random images of many sizes (around the SIMD widths, with row
// ends of every length), a grid of values with the extremes and the
// saturation's ±85 knee, every colour once, on each instruction set this CPU
// runs and on one and two threads.
#include "Adjust.h"
#include "AdjustFast.h"
#include "TestImages.h"
#include "SkinSmoothRows.h"  // the run-time switch of Highway's instruction set

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using testimages::FirstDifference;
using testimages::Noise;

// Puts Highway's own choice of instruction set back, even after a failure.
struct TBestTarget {
    ~TBestTarget() { skinsmooth::UseKernelTarget(""); }
};

void ExpectSameAsLiteral(const TBitmap& image, int b, int c, int s, const std::string& what, int threads = 1) {
    TBitmap want = image;
    AdjustLiteral(want, b, c, s);
    const TBitmap before = image;
    const TBitmap got = AdjustFast(image, b, c, s, threads);
    ASSERT_TRUE(got.SamePixels(want)) << what << " b=" << b << " c=" << c << " s=" << s << ", " << threads
                                      << " thread(s): " << FirstDifference(got, want);
    ASSERT_TRUE(image.SamePixels(before)) << "the source is left alone";
}

const int kGrid[] = {-100, -86, -85, -84, -37, -1, 0, 1, 10, 63, 84, 85, 86, 100};

TEST(AdjustFast, ValueGridOnEveryInstructionSet) {
    TBestTarget restore;
    for (const std::string& target : skinsmooth::KernelTargets()) {
        skinsmooth::UseKernelTarget(target);
        unsigned seed = 1;
        for (int b : kGrid)
            for (int c : kGrid)
                for (int s : kGrid) {
                    // Widths 1..79: every row-end length after 16, 32 and 64 lanes.
                    const int w = 1 + static_cast<int>(seed * 37 % 79), h = 1 + static_cast<int>(seed % 3);
                    ExpectSameAsLiteral(Noise(w, h, seed), b, c, s, target + " " + std::to_string(w) + "x" + std::to_string(h));
                    if (HasFatalFailure()) return;
                    ++seed;
                }
    }
}

TEST(AdjustFast, RandomSizesAndValuesOnEveryInstructionSet) {
    TBestTarget restore;
    std::mt19937 rng(2024);
    for (const std::string& target : skinsmooth::KernelTargets()) {
        skinsmooth::UseKernelTarget(target);
        for (int i = 0; i < 300; ++i) {
            const int w = 1 + static_cast<int>(rng() % 300), h = 1 + static_cast<int>(rng() % 20);
            const int b = static_cast<int>(rng() % 201) - 100, c = static_cast<int>(rng() % 201) - 100,
                      s = static_cast<int>(rng() % 201) - 100;
            ExpectSameAsLiteral(Noise(w, h, rng()), b, c, s, target + " " + std::to_string(w) + "x" + std::to_string(h));
            if (HasFatalFailure()) return;
        }
    }
}

// Gray pixels pass saturation unchanged, so a row of all 256 grays puts
// every byte through brightness and contrast: every contrast value, on
// every instruction set.
TEST(AdjustFast, EveryContrastValueOnEveryByte) {
    TBitmap image = Noise(256, 3, 99);
    for (int x = 0; x < 256; ++x) std::memset(image.ScanLine(1) + 3 * x, x, 3);
    TBestTarget restore;
    for (const std::string& target : skinsmooth::KernelTargets()) {
        skinsmooth::UseKernelTarget(target);
        for (int c = -100; c <= 100; ++c)
            for (int b : {-100, -50, -1, 0, 1, 50, 100}) {
                ExpectSameAsLiteral(image, b, c, (c * 7) % 101, target);
                if (HasFatalFailure()) return;
            }
    }
}

// All 2^24 colours in one 4096 x 4096 image, at the corners of the value
// range and a few points between, on the best instruction set and two threads.
TEST(AdjustFast, EveryColour) {
    TBitmap all(4096, 4096);
    for (int y = 0; y < 4096; ++y)
        for (int x = 0; x < 4096; ++x) {
            const std::uint32_t v = static_cast<std::uint32_t>(y) * 4096 + static_cast<std::uint32_t>(x);
            std::uint8_t* p = all.ScanLine(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(v);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            p[2] = static_cast<std::uint8_t>(v >> 16);
        }
    const int values[][3] = {{-100, -100, -100}, {100, 100, 100}, {0, 0, 0},    {-100, 100, 85},
                             {100, -100, -85},  {37, -63, 84},    {-13, 29, -84}};
    for (const auto& v : values) {
        ExpectSameAsLiteral(all, v[0], v[1], v[2], "every colour", 2);
        if (HasFatalFailure()) return;
    }
}

TEST(AdjustFast, LargeImagesOnTwoThreadsAndOddShapes) {
    ExpectSameAsLiteral(Noise(1601, 1203, 7), 45, -70, 33, "1601x1203", 2);
    ExpectSameAsLiteral(Noise(1203, 1601, 8), -100, 100, -100, "1203x1601", 1);
    ExpectSameAsLiteral(Noise(70001, 9, 9), 12, 34, 56, "70001x9", 2);
    ExpectSameAsLiteral(Noise(1, 600000, 10), -12, -34, -56, "1x600000", 2);
    // Values beyond the dialog's range are limited, as the literal steps do.
    ExpectSameAsLiteral(Noise(40, 3, 11), 1000, -100000, 2147483647, "limited");
    ExpectSameAsLiteral(Noise(40, 3, 12), -2147483647 - 1, 2147483647, -1000, "limited");
    for (auto [w, h] : {std::pair{0, 0}, {0, 5}, {5, 0}}) {
        TBitmap empty(w, h);
        const TBitmap got = AdjustFast(empty, 10, 10, 10);
        EXPECT_EQ(got.Width(), w);
        EXPECT_EQ(got.Height(), h);
    }
}

}  // namespace
