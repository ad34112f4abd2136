#include "FitRules.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct FitCase {
    int pw, ph;
    TFitBounds expected;  // Left, Top, Width, Height
};

TEST(FitImageToPanel, MainPanelExamples) {
    const FitCase cases[] = {
        {433, 529, {111, 0, 421, 515}},  {1200, 1600, {129, 0, 386, 515}}, {1600, 1200, {0, 16, 644, 483}},
        {1920, 1080, {0, 76, 644, 362}}, {800, 400, {0, 96, 644, 322}},    {645, 516, {0, 0, 644, 515}},
        {644, 515, {0, 0, 644, 515}},    {300, 200, {172, 157, 300, 200}}, {0, 0, {322, 257, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitImageToPanel(644, 515, c.pw, c.ph), c.expected) << c.pw << "x" << c.ph;
    }
}

TEST(FitImageToPanel, ExtremeShapesStayInsideWithoutDividingByZero) {
    const int sizes[][2] = {{100000, 1}, {1, 100000}, {0, 5000}, {5000, 0}, {1, 1}, {65536, 65536}};
    for (auto& s : sizes) {
        TFitBounds b = FitImageToPanel(644, 515, s[0], s[1]);
        EXPECT_GE(b.Left, 0);
        EXPECT_GE(b.Top, 0);
        EXPECT_LE(b.Left + b.Width, 644);
        EXPECT_LE(b.Top + b.Height, 515);
        EXPECT_LE(b.Width, s[0]);
        EXPECT_LE(b.Height, s[1]);
    }
    EXPECT_EQ(FitImageToPanel(0, 0, 10, 10), (TFitBounds{0, 0, 0, 0}));
}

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

TEST(StretchNearest, TakesWholePixelsAndSpansTheSource) {
    const int sizes[][4] = {{200, 150, 37, 23}, {250, 250, 250, 250}, {9, 7, 1, 1}, {9, 7, 2, 2}, {3, 200, 3, 5}};
    for (auto& s : sizes) {
        TBitmap src = Numbered(s[0], s[1]);
        TBitmap dst(s[2], s[3]);
        StretchNearest(src, dst);
        std::set<int> cols, rows;
        for (int y = 0; y < dst.Height(); ++y)
            for (int x = 0; x < dst.Width(); ++x) {
                const std::uint8_t* p = dst.ScanLine(y) + 3 * x;
                int sx = p[0], sy = p[1];
                ASSERT_LT(sx, s[0]);
                ASSERT_LT(sy, s[1]);
                ASSERT_EQ(p[2], static_cast<std::uint8_t>(sx ^ sy)) << "blended pixel";
                cols.insert(sx);
                rows.insert(sy);
            }
        EXPECT_EQ(*cols.begin(), 0);
        EXPECT_EQ(*rows.begin(), 0);
        if (s[2] > 1) EXPECT_EQ(*cols.rbegin(), s[0] - 1);
        if (s[3] > 1) EXPECT_EQ(*rows.rbegin(), s[1] - 1);
    }
    TBitmap same = Numbered(250, 250), copy(250, 250);
    StretchNearest(same, copy);
    EXPECT_TRUE(copy.SamePixels(same));
}

}  // namespace
