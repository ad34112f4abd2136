// The nearest-neighbour stretch: the literal form's promises (whole pixels,
// the whole source spanned), and the fast form giving exactly its bytes for
// many size pairs, enlarging and shrinking, 1-pixel and empty sizes, on one
// and two threads.
#include "StretchNearest.h"

#include "CodecTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using codectest::TestPicture;

TBitmap Numbered(int w, int h) {
    // Each pixel names its own position, so the copy shows where it came from.
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.ScanLine(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x ^ y);
        }
    return b;
}

// Padding bytes must stay zero: the GUI wraps rows as they are and the BMP
// writer copies whole rows.
bool PaddingIsZero(const TBitmap& b) {
    for (int y = 0; y < b.Height(); ++y)
        for (std::ptrdiff_t i = 3 * static_cast<std::ptrdiff_t>(b.Width()); i < b.Stride(); ++i)
            if (b.ScanLine(y)[i] != 0) return false;
    return true;
}

TEST(StretchNearest, TakesWholePixelsAndSpansTheSource) {
    const int sizes[][4] = {{200, 150, 37, 23}, {250, 250, 250, 250}, {9, 7, 1, 1},  {9, 7, 2, 2},
                            {3, 200, 3, 5},     {5, 3, 240, 170},     {2, 2, 7, 9}, {1, 1, 5, 4}};
    for (auto& s : sizes) {
        const TBitmap src = Numbered(s[0], s[1]);
        const TBitmap dst = StretchNearestLiteral(src, s[2], s[3]);
        ASSERT_EQ(dst.Width(), s[2]);
        ASSERT_EQ(dst.Height(), s[3]);
        std::set<int> cols, rows;
        for (int y = 0; y < dst.Height(); ++y) {
            int previousColumn = 0;
            for (int x = 0; x < dst.Width(); ++x) {
                const std::uint8_t* p = dst.ScanLine(y) + 3 * x;
                const int sx = p[0], sy = p[1];
                ASSERT_LT(sx, s[0]);
                ASSERT_LT(sy, s[1]);
                ASSERT_EQ(p[2], static_cast<std::uint8_t>(sx ^ sy)) << "blended pixel";
                ASSERT_GE(sx, previousColumn) << "columns out of order";
                previousColumn = sx;
                cols.insert(sx);
                rows.insert(sy);
            }
        }
        EXPECT_EQ(*cols.begin(), 0);
        EXPECT_EQ(*rows.begin(), 0);
        if (s[2] > 1) {
            EXPECT_EQ(*cols.rbegin(), s[0] - 1);
        }
        if (s[3] > 1) {
            EXPECT_EQ(*rows.rbegin(), s[1] - 1);
        }
        // Enlarging drops nothing.
        if (s[2] >= s[0]) {
            EXPECT_EQ(static_cast<int>(cols.size()), s[0]);
        }
        if (s[3] >= s[1]) {
            EXPECT_EQ(static_cast<int>(rows.size()), s[1]);
        }
    }
    const TBitmap same = Numbered(250, 250);
    EXPECT_TRUE(StretchNearestLiteral(same, 250, 250).SamePixels(same));
    EXPECT_TRUE(StretchNearest(same, 250, 250).SamePixels(same));
}

// Runs check with the plain gather and, where the CPU has it, the permute
// gather.
template <class Check>
void OnEachGather(Check check) {
    for (bool vbmi : {false, true}) {
        if (vbmi && !StretchNearestVbmiAvailable()) continue;
        AllowStretchNearestVbmi(vbmi);
        SCOPED_TRACE(vbmi ? "VBMI gather" : "plain gather");
        check();
    }
    AllowStretchNearestVbmi(true);
}

TEST(StretchNearest, FastEqualsLiteralForManySizePairs) {
    std::mt19937 rng(20261213);
    std::vector<std::pair<int, int>> sizes = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 3}};
    for (int i = 0; i < 14; ++i) sizes.push_back({1 + static_cast<int>(rng() % 97), 1 + static_cast<int>(rng() % 61)});
    std::vector<std::pair<int, int>> targets = sizes;
    targets.insert(targets.end(), {{0, 0}, {0, 5}, {6, 0}, {150, 2}, {2, 130}, {129, 131}});
    OnEachGather([&] {
        unsigned seed = 1;
        for (auto [sw, sh] : sizes) {
            const TBitmap src = TestPicture(sw, sh, seed++);
            for (auto [dw, dh] : targets) {
                const TBitmap expected = StretchNearestLiteral(src, dw, dh);
                for (int threads : {1, 2}) {
                    const TBitmap fast = StretchNearest(src, dw, dh, threads);
                    ASSERT_TRUE(fast.SamePixels(expected)) << sw << "x" << sh << " -> " << dw << "x" << dh << ", "
                                                           << threads << " threads";
                    ASSERT_TRUE(PaddingIsZero(fast));
                }
                TBitmap filled(dw, dh);
                StretchNearest(src, filled);
                ASSERT_TRUE(filled.SamePixels(expected)) << "into a sized bitmap";
            }
        }
    });
}

// Large enough for the second thread, with the split falling on rows that
// repeat and on rows that do not; enlarging, shrinking and slightly
// shrinking (where every block of 21 pixels still spans under 64 bytes).
TEST(StretchNearest, FastEqualsLiteralOnLargePictures) {
    const int pairs[][4] = {{1500, 1000, 2251, 1499}, {2400, 1800, 1023, 1025}, {1200, 1000, 1200, 1001},
                            {700, 3, 1300, 1600},     {1601, 1201, 1601, 1201}, {1300, 900, 1250, 880}};
    OnEachGather([&] {
        unsigned seed = 100;
        for (auto& p : pairs) {
            const TBitmap src = TestPicture(p[0], p[1], seed++);
            const TBitmap expected = StretchNearestLiteral(src, p[2], p[3]);
            for (int threads : {1, 2})
                EXPECT_TRUE(StretchNearest(src, p[2], p[3], threads).SamePixels(expected))
                    << p[0] << "x" << p[1] << " -> " << p[2] << "x" << p[3] << ", " << threads << " threads";
        }
    });
}

TEST(StretchNearest, EmptySourceAndRefusedSizes) {
    // Nothing to copy from: a black picture of the asked size.
    const TBitmap black = StretchNearest(TBitmap(), 5, 4);
    EXPECT_TRUE(black.SamePixels(TBitmap(5, 4)));
    EXPECT_TRUE(StretchNearestLiteral(TBitmap(0, 3), 5, 4).SamePixels(TBitmap(5, 4)));
    TBitmap filled = TestPicture(5, 4, 9);
    StretchNearest(TBitmap(), filled);
    EXPECT_TRUE(filled.SamePixels(TBitmap(5, 4)));

    const TBitmap src = TestPicture(20, 10, 3);
    for (auto [w, h] : {std::pair{-1, 10}, {10, -1}, {100000, 100000}, {2147483647, 1}}) {
        EXPECT_THROW(StretchNearest(src, w, h), EVelumioError) << w << "x" << h;
        EXPECT_THROW(StretchNearestLiteral(src, w, h), EVelumioError) << w << "x" << h;
    }
}

}  // namespace
