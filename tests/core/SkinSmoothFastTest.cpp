// The fast smoothing engine must give exactly the literal pipeline's bytes:
// compared on pseudo-random images of every small size, sizes around the blur
// radius and the SIMD widths, on each instruction set this CPU runs, with one
// and two threads, and on a few images of some megapixels.
#include "SkinSmooth.h"
#include "SkinSmoothFast.h"
#include "SkinSmoothRows.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace testimages;

// Puts Highway's own choice of instruction set back, even after a failure.
struct TBestTarget {
    ~TBestTarget() { skinsmooth::UseKernelTarget(""); }
};

// Runs both engines on one image, the fast one with each instruction set of
// `targets` ("" = the best) and each thread count; reports the first
// difference.
void ExpectSameAsLiteral(const TBitmap& image, const std::string& what, const std::vector<std::string>& targets = {""},
                         std::initializer_list<int> threadCounts = {1, 2}) {
    TBitmap want = image;
    SmoothPipelineLiteral(want);
    TBitmap pristine = image;
    pristine.Detach();  // a copy of its own, to see that the source is never written
    TBestTarget restore;
    for (const std::string& target : targets) {
        skinsmooth::UseKernelTarget(target);
        for (int threads : threadCounts) {
            const std::string run =
                what + ", " + (target.empty() ? "best" : target) + ", " + std::to_string(threads) + " thread(s)";
            TBitmap got = image;  // shares image's pixels until the engine writes
            SmoothPipeline(got, {}, threads);
            ASSERT_TRUE(got.SamePixels(want)) << run << ", in place: " << FirstDifference(got, want);
            const TBitmap fresh = Smoothed(image, {}, threads);
            ASSERT_TRUE(fresh.SamePixels(want)) << run << ", into a new bitmap: " << FirstDifference(fresh, want);
            ASSERT_TRUE(image.SamePixels(pristine)) << run << ": the source changed";
        }
    }
}

TEST(SkinSmoothFast, EverySmallSizeOnEveryInstructionSet) {
    const std::vector<std::string> targets = skinsmooth::KernelTargets();
    ASSERT_FALSE(targets.empty());
    const Kind kinds[] = {Kind::Noise, Kind::Flat, Kind::Edges, Kind::Portrait};
    for (int h = 1; h <= 40; ++h)
        for (int w = 1; w <= 40; ++w) {
            Kind kind = kinds[(w * 7 + h) % 4];
            ExpectSameAsLiteral(MakeImage(w, h, kind, static_cast<unsigned>(w * 1000 + h)), SizeName(w, h, kind), targets);
            if (HasFatalFailure()) return;
        }
}

// Widths just around where the vector loops start and wrap (16, 32 and 64
// lanes plus the six border columns), heights past the threads' shared ring,
// long thin strips.
TEST(SkinSmoothFast, SizesAroundVectorWidthsOnEveryInstructionSet) {
    const int sizes[][2] = {{21, 9},   {22, 60},  {23, 7},   {37, 70},  {38, 5},   {39, 61},  {69, 33},
                            {70, 64},  {71, 4},   {133, 57}, {134, 3},  {135, 90}, {197, 41}, {1, 300},
                            {300, 1},  {2, 257},  {257, 2},  {5, 67},   {67, 5},   {101, 77}, {257, 130},
                            {43, 9},   {50, 12},  {63, 20},  {107, 8},  {127, 11}, {128, 6},  {171, 13}};
    const std::vector<std::string> targets = skinsmooth::KernelTargets();
    int i = 0;
    for (auto& s : sizes) {
        Kind kind = static_cast<Kind>(i++ % 4);
        ExpectSameAsLiteral(MakeImage(s[0], s[1], kind, static_cast<unsigned>(s[0] * 7 + s[1])),
                            SizeName(s[0], s[1], kind), targets);
        if (HasFatalFailure()) return;
    }
}

TEST(SkinSmoothFast, MegapixelImages) {
    ExpectSameAsLiteral(MakeImage(1601, 1203, Kind::Portrait, 11), "1601x1203 portrait");
    ExpectSameAsLiteral(MakeImage(1203, 1601, Kind::Noise, 12), "1203x1601 noise", {""}, {2});
}

// Past 16-bit coordinates: row and column arithmetic must not wrap.
TEST(SkinSmoothFast, ImagesBeyond65535PixelsAcross) {
    ExpectSameAsLiteral(MakeImage(70001, 3, Kind::Noise, 21), "70001x3 noise");
    ExpectSameAsLiteral(MakeImage(5, 70001, Kind::Edges, 22), "5x70001 edges");
}

// The blend row kernel against its per-byte formula for every combination of
// green byte and the two blurred planes' bytes, the other two channels
// running through all values alongside, on every instruction set. Together
// the three channels meet every byte value at every mask level the formula
// can give. The 2^24 inputs go through in rows of 2^16, one green value
// each, so the test holds a few hundred kB instead of the whole table.
TEST(SkinSmoothFast, MaskBlendRowMatchesTheFormulaForEveryInput) {
    constexpr int kRow = 1 << 16;
    std::vector<std::uint8_t> a(kRow), b(kRow), source(3 * kRow), want(3 * kRow), got(3 * kRow);
    TBestTarget restore;
    for (const std::string& target : skinsmooth::KernelTargets()) {
        skinsmooth::UseKernelTarget(target);
        for (int g = 0; g < 256; ++g) {
            for (int j = 0; j < kRow; ++j) {
                const int i = g << 16 | j;
                a[j] = static_cast<std::uint8_t>(i >> 8);
                b[j] = static_cast<std::uint8_t>(i);
                source[3 * j] = static_cast<std::uint8_t>(i * 7 + g);
                source[3 * j + 1] = static_cast<std::uint8_t>(g);
                source[3 * j + 2] = static_cast<std::uint8_t>(i * 13 + (i >> 8));
                const int m = skinsmooth::MaskLevel(source[3 * j + 1], a[j], b[j]);
                for (int c = 0; c < 3; ++c) want[3 * j + c] = static_cast<std::uint8_t>(skinsmooth::BlendedByte(source[3 * j + c], m));
            }
            got = source;
            skinsmooth::MaskBlendRow(got.data(), a.data(), b.data(), kRow);
            const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
            ASSERT_TRUE(diff.first == got.end()) << target << ": green " << g << ", byte " << (diff.first - got.begin())
                                                  << " is " << int(*diff.first) << ", not " << int(*diff.second);
        }
    }
}

// Each row kernel against its scalar formula at every width up to a few
// vector lengths and some long ones, on every instruction set: the vector
// loops, the blocks that end a row and the short rows that have none. The
// rows sit between guard bytes that must come out unchanged, and the blur
// must leave its three border columns on each side alone.
TEST(SkinSmoothFast, RowKernelsMatchTheirFormulasAtEveryWidth) {
    constexpr int kGuard = 64;
    constexpr std::uint8_t kUntouched = 0xA5;
    std::mt19937 rng(31);
    auto randomRow = [&](int n) {
        std::vector<std::uint8_t> row(n);
        for (auto& v : row) v = static_cast<std::uint8_t>(rng());
        return row;
    };
    // A row of n bytes inside guards, the guards set to kUntouched.
    auto guarded = [&](const std::vector<std::uint8_t>& row) {
        std::vector<std::uint8_t> g(row.size() + 2 * kGuard, kUntouched);
        std::copy(row.begin(), row.end(), g.begin() + kGuard);
        return g;
    };
    auto guardsIntact = [&](const std::vector<std::uint8_t>& g) {
        return std::all_of(g.begin(), g.begin() + kGuard, [&](std::uint8_t v) { return v == kUntouched; }) &&
               std::all_of(g.end() - kGuard, g.end(), [&](std::uint8_t v) { return v == kUntouched; });
    };
    std::vector<int> widths;
    for (int w = 1; w <= 200; ++w) widths.push_back(w);
    for (int w : {255, 256, 257, 1000, 6000, 6001}) widths.push_back(w);

    TBestTarget restore;
    for (const std::string& target : skinsmooth::KernelTargets()) {
        skinsmooth::UseKernelTarget(target);
        for (int w : widths) {
            const std::string what = target + ", width " + std::to_string(w);
            const std::vector<std::uint8_t> bgr = randomRow(3 * w), u = randomRow(w), l = randomRow(w);

            for (bool invert : {false, true}) {
                std::vector<std::uint8_t> green = guarded(std::vector<std::uint8_t>(w, kUntouched));
                skinsmooth::GreenRow(bgr.data(), w, invert, green.data() + kGuard);
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(green[kGuard + x], bgr[3 * x + 1] ^ (invert ? 0xFF : 0)) << what << ", pixel " << x;
                ASSERT_TRUE(guardsIntact(green)) << what << ": green row written outside";
            }

            std::vector<std::uint8_t> blurred = guarded(std::vector<std::uint8_t>(w, kUntouched));
            skinsmooth::BlurRowInterior(u.data(), l.data(), blurred.data() + kGuard, w);
            for (int x = 0; x < w; ++x) {
                const int want = x >= 3 && x <= w - 4 ? (u[x - 3] + l[x - 3] + u[x + 3] + l[x + 3]) >> 2 : kUntouched;
                ASSERT_EQ(blurred[kGuard + x], want) << what << ", blur at " << x;
            }
            ASSERT_TRUE(guardsIntact(blurred)) << what << ": blur row written outside";

            std::vector<std::uint8_t> blended = guarded(bgr);
            skinsmooth::MaskBlendRow(blended.data() + kGuard, u.data(), l.data(), w);
            for (int x = 0; x < w; ++x) {
                const int m = skinsmooth::MaskLevel(bgr[3 * x + 1], u[x], l[x]);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(blended[kGuard + 3 * x + c], skinsmooth::BlendedByte(bgr[3 * x + c], m))
                        << what << ", pixel " << x << " byte " << c;
            }
            ASSERT_TRUE(guardsIntact(blended)) << what << ": blended row written outside";
        }
    }
}

TEST(SkinSmoothFast, ProgressPositionsInOrder) {
    for (auto [w, h] : {std::pair{64, 48}, std::pair{0, 0}, std::pair{3, 0}}) {
        for (int threads : {1, 2}) {
            std::vector<int> seen;
            TBitmap image = MakeImage(std::max(w, 1), std::max(h, 1), Kind::Noise, 5);
            image.SetSize(w, h);
            SmoothPipeline(image, [&](int p) { seen.push_back(p); }, threads);
            EXPECT_EQ(seen, (std::vector<int>{10, 20, 50, 51, 61, 81, 91})) << w << "x" << h;
            EXPECT_EQ(image.Width(), w);
            EXPECT_EQ(image.Height(), h);
        }
    }
}

// The bar moves with the work: a position is reported once its share of the
// rows is done, not all of them at the end.
TEST(SkinSmoothFast, ProgressFollowsTheRowsDone) {
    const TBitmap original = MakeImage(64, 200, Kind::Noise, 6);
    TBitmap image = original;
    std::vector<std::pair<int, int>> rowsDone;  // position, rows already changed
    SmoothPipeline(image, [&](int position) {
        int changed = 0;
        for (int y = 0; y < image.Height(); ++y)
            changed += std::memcmp(image.ScanLine(y), original.ScanLine(y), 3 * image.Width()) != 0;
        rowsDone.emplace_back(position, changed);
    }, 1);
    ASSERT_EQ(rowsDone.size(), 7u);
    EXPECT_EQ(rowsDone.front().second, 0);  // 10: nothing done yet
    for (std::size_t i = 1; i < rowsDone.size(); ++i) EXPECT_GE(rowsDone[i].second, rowsDone[i - 1].second);
    EXPECT_GT(rowsDone[2].second, 0) << "at 50";
    EXPECT_LT(rowsDone[5].second, 200) << "at 81";
    EXPECT_EQ(rowsDone.back().second, 200) << "at 91";
}

// A progress callback that throws does not leave the second thread waiting.
TEST(SkinSmoothFast, ThrowingProgressStillSmoothsAndThenThrows) {
    const TBitmap original = MakeImage(40, 300, Kind::Portrait, 8);
    TBitmap want = original;
    SmoothPipelineLiteral(want);
    TBitmap image = original;
    int calls = 0;
    EXPECT_THROW(SmoothPipeline(image, [&](int position) {
        ++calls;
        if (position == 50) throw std::runtime_error("painting failed");
    }, 2), std::runtime_error);
    EXPECT_EQ(calls, 3);  // 10, 20, 50
    EXPECT_TRUE(image.SamePixels(want));
}

}  // namespace
