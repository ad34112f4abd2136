// The literal adjustment procedures against the worked examples of their
// definition: saturation's tables, contrast about 127, the edit-text rule.
#include "Adjust.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One pixel given as red, green, blue (stored blue first).
TBitmap Rgb(int r, int g, int b) {
    TBitmap bmp(1, 1);
    bmp.ScanLine(0)[0] = static_cast<std::uint8_t>(b);
    bmp.ScanLine(0)[1] = static_cast<std::uint8_t>(g);
    bmp.ScanLine(0)[2] = static_cast<std::uint8_t>(r);
    return bmp;
}

std::vector<int> RgbOf(const TBitmap& bmp, int x = 0, int y = 0) {
    const std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

struct TSaturationCase {
    std::vector<int> in;
    int amount;
    std::vector<int> out;
};

TEST(AdjustSaturation, WorkedExamples) {
    const TSaturationCase cases[] = {
        {{200, 100, 50}, 10, {209, 98, 42}},
        {{200, 100, 50}, -10, {190, 102, 58}},
        // -85 and beyond: pure gray, (R + G + B) div 3.
        {{200, 100, 50}, -85, {116, 116, 116}},
        {{200, 100, 50}, -100, {116, 116, 116}},
        {{200, 100, 50}, -1000000, {116, 116, 116}},
        // 85 and beyond: each channel twice as far from gray, limited.
        {{200, 100, 50}, 85, {255, 84, 0}},
        {{200, 100, 50}, 100, {255, 84, 0}},
        {{200, 100, 50}, 2000000000, {255, 84, 0}},
        // Amount 0 (k = 255) is not an identity: a 0 next to a sum of 3 or
        // more becomes 1; with a sum of 1 or 2 each non-zero channel loses 1.
        {{0, 120, 7}, 0, {1, 120, 7}},
        {{0, 0, 3}, 0, {1, 1, 3}},
        {{2, 0, 0}, 0, {1, 0, 0}},
        {{1, 1, 0}, 0, {0, 0, 0}},
        {{0, 1, 0}, 0, {0, 0, 0}},
        {{0, 0, 0}, 0, {0, 0, 0}},
        {{255, 255, 255}, 0, {255, 255, 255}},
        {{255, 255, 255}, 100, {255, 255, 255}},
    };
    for (const TSaturationCase& c : cases) {
        const TBitmap src = Rgb(c.in[0], c.in[1], c.in[2]);
        TBitmap dst(1, 1);
        AdjustSaturation(src, dst, c.amount);
        EXPECT_EQ(RgbOf(dst), c.out) << c.in[0] << "," << c.in[1] << "," << c.in[2] << " by " << c.amount;
        TBitmap same = src;  // source and destination one bitmap
        AdjustSaturation(same, same, c.amount);
        EXPECT_EQ(RgbOf(same), c.out) << "in place, " << c.amount;
    }
}

TEST(AdjustSaturation, WritesOnlySourcesAreaOfALargerDestinationAndRefusesASmallerOne) {
    TBitmap src(2, 1);
    src.ScanLine(0)[2] = 200;  // pixel 0 red
    TBitmap dst(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 9; ++i) dst.ScanLine(y)[i] = 77;
    AdjustSaturation(src, dst, -100);
    EXPECT_EQ(RgbOf(dst, 0), (std::vector<int>{66, 66, 66}));
    EXPECT_EQ(RgbOf(dst, 1), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(RgbOf(dst, 2), (std::vector<int>{77, 77, 77}));
    EXPECT_EQ(RgbOf(dst, 0, 1), (std::vector<int>{77, 77, 77}));

    TBitmap small(1, 1);
    EXPECT_THROW(AdjustSaturation(src, small, 10), EVelumioError);
    EXPECT_EQ(RgbOf(small), (std::vector<int>{0, 0, 0}));

    // A copy shares its pixels until written: adjusting it in place leaves
    // the original alone.
    const TBitmap original = Rgb(200, 100, 50);
    TBitmap copy = original;
    AdjustSaturation(copy, copy, -100);
    EXPECT_EQ(RgbOf(copy), (std::vector<int>{116, 116, 116}));
    EXPECT_EQ(RgbOf(original), (std::vector<int>{200, 100, 50}));

    TBitmap empty, noRows(5, 0);
    AdjustSaturation(empty, empty, 50);
    AdjustSaturation(noRows, noRows, 50);
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(noRows.Width(), 5);
}

TEST(AdjustContrast, WorkedExamplesAtBothExtremes) {
    const int in[] = {0, 100, 127, 128, 150, 200, 255};
    const struct {
        int amount;
        std::vector<int> out;
    } cases[] = {
        {200, {0, 79, 127, 128, 168, 255, 255}},
        {-200, {99, 121, 127, 128, 132, 143, 155}},
        {0, {0, 100, 127, 128, 150, 200, 255}},
        // Far beyond the dialog's range the product must not overflow.
        {2000000000, {0, 0, 127, 255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        TBitmap bmp(7, 1);
        for (int i = 0; i < 7; ++i) bmp.ScanLine(0)[i * 3 + i % 3] = static_cast<std::uint8_t>(in[i]);
        AdjustContrast(bmp, c.amount);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(bmp.ScanLine(0)[i * 3 + i % 3], c.out[i]) << in[i] << " by " << c.amount;
            // The other two bytes of each pixel were 0.
            EXPECT_EQ(bmp.ScanLine(0)[i * 3 + (i + 1) % 3], c.amount >= 0 ? 0 : 99);
        }
    }
    TBitmap noColumns(0, 4);
    AdjustContrast(noColumns, 200);
    EXPECT_EQ(noColumns.Height(), 4);
}

TEST(AdjustBrightness, DialogRangeAndZero) {
    TBitmap image(3, 1);
    const int bytes[] = {0, 1, 99, 100, 101, 154, 155, 156, 255};
    for (int i = 0; i < 9; ++i) image.ScanLine(0)[i] = static_cast<std::uint8_t>(bytes[i]);
    TBitmap zero = image, up = image, down = image;
    AddBrightness(zero, 0);
    AddBrightness(up, 100);
    AddBrightness(down, -100);
    EXPECT_TRUE(zero.SamePixels(image));
    const int upWant[] = {100, 101, 199, 200, 201, 254, 255, 255, 255};
    const int downWant[] = {0, 0, 0, 0, 1, 54, 55, 56, 155};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(up.ScanLine(0)[i], upWant[i]) << bytes[i];
        EXPECT_EQ(down.ScanLine(0)[i], downWant[i]) << bytes[i];
    }
}

TEST(AdjustText, TextToAmount) {
    const std::pair<std::string, int> cases[] = {
        {"500", 100},   {"-", 0},      {"", 0},       {"5-", 0},      {"+7", 7},     {"007", 7},
        {"5", 5},       {"x", 0},      {"+", 0},      {"-0", 0},      {"-100", -100}, {"100", 100},
        {"101", 100},   {"-101", -100}, {"-500", -100}, {"--1", 0},     {"+-1", 0},     {" 5", 0},
        {"5 ", 0},      {"12a", 0},    {"0x1", 0},    {"1e2", 0},     {"\xef\xbc\x95", 0},  // full-width 5
        {"99", 99},     {"-37", -37},
        // Beyond the 32-bit range: limited like any other number.
        {"2147483648", 100}, {"-2147483649", -100}, {"99999999999999999999999999", 100},
        {"-000000000000000000000000042", -42},
    };
    for (const auto& [text, amount] : cases) EXPECT_EQ(TextToAmount(text), amount) << '"' << text << '"';
}

TEST(AdjustLiteral, StepsInTheOkOrder) {
    // Saturation first, then brightness, then contrast with twice the value:
    // R200 G100 B50, saturation -100 -> 116 gray, +20 -> 136, contrast 50
    // (amount 100) -> 136 + (9 * 100) div 255 = 139.
    TBitmap image = Rgb(200, 100, 50);
    AdjustLiteral(image, 20, 50, -100);
    EXPECT_EQ(RgbOf(image), (std::vector<int>{139, 139, 139}));
    // Values beyond the dialog's range are limited to it.
    TBitmap limited = Rgb(200, 100, 50), at100 = Rgb(200, 100, 50);
    AdjustLiteral(limited, 1000, -1000, 1000);
    AdjustLiteral(at100, 100, -100, 100);
    EXPECT_EQ(RgbOf(limited), RgbOf(at100));
}

}  // namespace
