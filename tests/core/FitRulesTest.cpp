/*
 * Checks FitImageToPanel on a 644 x 515 panel: larger pictures shrink to fit with their aspect
 * kept and are centred, smaller ones are only centred.
 */
#include "FitRules.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
    int pw, ph;
    TFitBounds expected;  // Left, Top, Width, Height
};

TEST(FitImageToPanel, MainPanelExamples) {
    // For 1200 x 1600 the height limits: 1200 * 515 / 1600 = 386.25 gives width 386 and left (644
    // - 386) / 2 = 129; a 0 x 0 picture lands on the centre, 322, 257.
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

}  // namespace
