// The literal smoothing procedures against the worked examples of their
// definition.
#include "TestImages.h"
#include "SkinSmooth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

using testimages::Noise;

// A bitmap whose bytes, row after row, are `bytes` (3 per pixel).
TBitmap FromBytes(int w, int h, const std::vector<int>& bytes) {
    // Bytes are read with at(), so a list shorter than 3 * w * h bytes throws std::out_of_range
    // instead of reading past its end. Any row padding past 3 * w bytes is left as the constructor
    // made it.
    TBitmap b(w, h);
    size_t i = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x) b.ScanLine(y)[x] = static_cast<std::uint8_t>(bytes.at(i++));
    return b;
}

// Only the 3 * Width() pixel bytes of each row are collected, so two bitmaps compare equal here
// even if their row padding differs.
std::vector<int> Bytes(const TBitmap& b) {
    std::vector<int> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < 3 * b.Width(); ++x) out.push_back(b.ScanLine(y)[x]);
    return out;
}

TBitmap Uniform(int w, int h, int v) {
    TBitmap b(w, h);
    // Only the pixel bytes of each row are set, never the padding. v is meant to be 0 to 255.
    for (int y = 0; y < h; ++y) std::memset(b.ScanLine(y), v, static_cast<size_t>(w) * 3);
    return b;
}

// Byte c of pixel (x, y).
int At(const TBitmap& b, int x, int y, int c = 1) { return b.ScanLine(y)[3 * x + c]; }

// Mask after BuildDetailMask and after InvertAndOverlay, as the pipeline makes it.
TBitmap MaskOf(const TBitmap& image, bool overlay = true) {
    // With overlay false the detail mask is returned before inversion. UniformImages relies on
    // this to check the flat level 127 first.
    TBitmap mask = image;
    GrayFromGreen(mask);
    BuildDetailMask(mask);
    if (overlay) InvertAndOverlay(mask);
    return mask;
}

// Each byte is blended on its own: source byte a with dest byte d, and the result replaces d.
// Overlay and hard light trade their first two results (156 and 189) when a and d trade places, so
// one chooses its branch by the dest byte and the other by the source byte. Add clamped gives 100
// + 155 = 255 and 200 + 100 clamped to 255. Difference gives |30 - 200| = 170.
TEST(SkinSmoothBlends, WorkedExamplesPerByte) {
    using Blend = void (*)(const TBitmap&, TBitmap&);
    struct Case {
        const char* name;
        Blend blend;
        std::vector<int> a, d, expected;  // two pixels: six independent bytes
    };
    const Case cases[] = {
        {"overlay", BlendOverlay, {200, 100, 0, 255, 127, 128}, {100, 200, 128, 127, 255, 0}, {156, 189, 2, 253, 255, 0}},
        {"hard light", BlendHardLight, {200, 100, 0, 255, 127, 128}, {100, 200, 128, 127, 255, 0}, {189, 156, 0, 255, 253, 2}},
        {"add clamped", BlendAddClamped, {100, 100, 200, 0, 255, 1}, {154, 155, 100, 0, 255, 253}, {254, 255, 255, 0, 255, 254}},
        {"difference", BlendDifference, {30, 200, 0, 255, 128, 7}, {200, 30, 255, 0, 128, 9}, {170, 170, 255, 255, 0, 2}},
    };
    for (const auto& c : cases) {
        TBitmap source = FromBytes(1, 2, c.a);
        TBitmap dest = FromBytes(1, 2, c.d);
        c.blend(source, dest);
        EXPECT_EQ(Bytes(dest), c.expected) << c.name;
        // The blends write only into dest.
        EXPECT_EQ(Bytes(source), c.a) << c.name << ": source must stay unchanged";
    }
}

TEST(SkinSmoothBlends, OverlayWithItselfAndInvertAndOverlayMappings) {
    TBitmap self = FromBytes(2, 1, {0, 64, 127, 128, 192, 255});
    // Overlaying a bitmap onto itself darkens bytes below 128 and lightens bytes from 128 up. For
    // example, 64 gives 2*64*64/255 = 32 and 192 gives 255 - 2*63*63/255 = 224, both quotients
    // truncated.
    BlendOverlay(self, self);
    EXPECT_EQ(Bytes(self), (std::vector<int>{0, 32, 126, 129, 224, 255}));

    TBitmap mask = FromBytes(1, 3, {0, 64, 100, 127, 128, 150, 192, 255, 255});
    // The mapping falls from 255 at 0 to 0 at 255. It takes 127 to 130, which is why a flat detail
    // mask of 127 becomes 130 in the pipeline tests.
    InvertAndOverlay(mask);
    EXPECT_EQ(Bytes(mask), (std::vector<int>{255, 239, 195, 130, 125, 70, 15, 0, 0}));
}

TEST(SkinSmoothBlends, ClampByteAndAddBrightnessAtBothEnds) {
    EXPECT_EQ(ClampByte(-1), 0);
    EXPECT_EQ(ClampByte(0), 0);
    EXPECT_EQ(ClampByte(255), 255);
    EXPECT_EQ(ClampByte(256), 255);
    EXPECT_EQ(ClampByte(77), 77);

    TBitmap down = FromBytes(2, 1, {10, 20, 21, 255, 0, 128});
    // Each byte is shifted and clamped on its own, so 21 - 20 = 1 while 10 and 20 stop at 0.
    AddBrightness(down, -20);
    EXPECT_EQ(Bytes(down), (std::vector<int>{0, 0, 1, 235, 0, 108}));
    TBitmap up = FromBytes(2, 1, {230, 205, 206, 0, 255, 100});
    AddBrightness(up, 50);
    EXPECT_EQ(Bytes(up), (std::vector<int>{255, 255, 255, 50, 255, 150}));
    TBitmap extreme = FromBytes(1, 1, {0, 255, 128});
    // -128 takes 255 to 127 and 128 to exactly 0.
    AddBrightness(extreme, -128);
    EXPECT_EQ(Bytes(extreme), (std::vector<int>{0, 127, 0}));
}

TEST(SkinSmoothBlends, AddBrightnessReachesPast16BitCounters) {
    // A row of 70000 pixels holds 210000 bytes. Pixels 65535 and 69999, and below them row 65536,
    // would stay at 100 if a loop counter wrapped at 16 bits.
    TBitmap wide = Uniform(70000, 1, 100);
    AddBrightness(wide, 27);
    EXPECT_EQ(At(wide, 0, 0, 0), 127);
    EXPECT_EQ(At(wide, 65535, 0, 2), 127);
    EXPECT_EQ(At(wide, 69999, 0, 2), 127);
    TBitmap high = Uniform(1, 65537, 100);
    AddBrightness(high, -27);
    EXPECT_EQ(At(high, 0, 65536, 0), 73);
}

TEST(SkinSmoothMaskBlend, WorkedExampleAndExtremeMasks) {
    TBitmap dest = FromBytes(1, 1, {100, 100, 100});
    // (100*125 + 150*130) / 255 = 32000 / 255 = 125, truncated. A mask byte m weights the other
    // bitmap by m and dest by 255 - m.
    MaskBlend(dest, FromBytes(1, 1, {150, 150, 150}), Uniform(1, 1, 130));
    EXPECT_EQ(Bytes(dest), (std::vector<int>{125, 125, 125}));

    const TBitmap original = Noise(7, 5, 1);
    const TBitmap other = Noise(7, 5, 2);
    TBitmap black = original;
    MaskBlend(black, other, Uniform(7, 5, 0));
    EXPECT_TRUE(black.SamePixels(original));
    TBitmap white = original;
    // MaskBlend returns its dest, so calls can be chained.
    TBitmap& returned = MaskBlend(white, other, Uniform(7, 5, 255));
    EXPECT_EQ(&returned, &white);
    EXPECT_TRUE(white.SamePixels(other));
}

TEST(SkinSmoothMaskBlend, GrayMaskLevelIsTheWeightAndColourIsLuminance) {
    // Dest 0, Other 255 turns the blend weight m into the result byte.
    for (int v = 0; v < 256; ++v) {
        TBitmap dest = Uniform(1, 1, 0);
        MaskBlend(dest, Uniform(1, 1, 255), Uniform(1, 1, v));
        ASSERT_EQ(At(dest, 0, 0, 0), v);
    }
    struct Case {
        int b, g, r, m;
    };
    // 0.3 R + 0.59 G + 0.11 B, rounded to nearest.
    const Case cases[] = {{30, 20, 10, 18}, {0, 0, 200, 60}, {0, 100, 0, 59}, {255, 0, 0, 28}, {40, 200, 90, 149}};
    // A coloured mask is reduced to one weight. For example, B 40, G 200, R 90 gives 27 + 118 +
    // 4.4 = 149.4, rounded to 149, applied to all three bytes.
    for (const auto& c : cases) {
        TBitmap dest = Uniform(1, 1, 0);
        MaskBlend(dest, Uniform(1, 1, 255), FromBytes(1, 1, {c.b, c.g, c.r}));
        EXPECT_EQ(At(dest, 0, 0, 1), c.m) << c.b << "," << c.g << "," << c.r;
    }
}

TEST(SkinSmoothBlur, BlurPassesRunsLastPassPlusOnePasses) {
    const TBitmap x = Noise(13, 11, 3);
    // byHand[i] holds the picture after i passes of radius 3. BlurPasses(n) must match index n + 1
    // and neither neighbour.
    std::vector<TBitmap> byHand{x};
    for (int i = 0; i < 9; ++i) {
        TBitmap next = byHand.back();
        BoxBlurDiagonal(next, 3);
        byHand.push_back(next);
    }
    TBitmap eight = x;
    BlurPasses(eight, 7);
    EXPECT_TRUE(eight.SamePixels(byHand[8]));
    EXPECT_FALSE(eight.SamePixels(byHand[7]));
    EXPECT_FALSE(eight.SamePixels(byHand[9]));
    TBitmap one = x;
    BlurPasses(one, 0);
    EXPECT_TRUE(one.SamePixels(byHand[1]));
    TBitmap none = x;
    // A negative count runs no pass, and radius 0 changes nothing.
    BlurPasses(none, -1);
    EXPECT_TRUE(none.SamePixels(x));
    BoxBlurDiagonal(none, 0);
    EXPECT_TRUE(none.SamePixels(x));
}

TEST(SkinSmoothBlur, PassKeepsUniformImagesOfEverySize) {
    // Every sample of a uniform image has the same value, so the average of four stays put even
    // where the offset of 3 passes the image's edge.
    for (int w : {1, 2, 3, 4, 7, 10})
        for (int h : {1, 2, 3, 4, 9}) {
            TBitmap b = Uniform(w, h, 77);
            BoxBlurDiagonal(b, 3);
            EXPECT_TRUE(b.SamePixels(Uniform(w, h, 77))) << w << "x" << h;
        }
}

// With H = 10 rows 7, 8, 9 take their lower sample from rows 3, 2, 1 (already
// blurred by this pass); columns 7, 8, 9 take their right sample from columns
// 3, 2, 1. Checked from the pass's output, which the four samples of a row
// y >= 3 come from (the rows below y + 3 not yet touched come from the input).
TEST(SkinSmoothBlur, FarEdgeSamplesComeFromNearTheTop) {
    const TBitmap in = Noise(10, 10, 4);
    TBitmap out = in;
    BoxBlurDiagonal(out, 3);
    // The upper-left sample is always this pass's output at (x - 3, y - 3), because that pixel is
    // written earlier. Shifting the sum right by 2 truncates the average of the four samples.
    auto expect = [&](int x, int y, int lowerRow, bool lowerBlurred, int rightColumn) {
        const TBitmap& lower = lowerBlurred ? out : in;
        for (int c = 0; c < 3; ++c) {
            int sum = At(out, x - 3, y - 3, c) + At(lower, x - 3, lowerRow, c) + At(out, rightColumn, y - 3, c) +
                      At(lower, rightColumn, lowerRow, c);
            EXPECT_EQ(At(out, x, y, c), sum >> 2) << "x " << x << " y " << y << " byte " << c;
        }
    };
    struct Case {
        int y, lowerRow;
        bool lowerBlurred;
    };
    // In these cases, once y + 3 reaches H the lower row is H - y, so row 8 reads row 2. Rows 3
    // and 6 still read the untouched input at y + 3.
    const Case rows[] = {{3, 6, false}, {6, 9, false}, {7, 3, true}, {8, 2, true}, {9, 1, true}};
    for (const auto& r : rows) {
        // Columns follow the same rule: x + 3 while inside the image, then 10 - x.
        for (int x = 3; x <= 6; ++x) expect(x, r.y, r.lowerRow, r.lowerBlurred, x + 3);
        expect(7, r.y, r.lowerRow, r.lowerBlurred, 3);
        expect(8, r.y, r.lowerRow, r.lowerBlurred, 2);
        expect(9, r.y, r.lowerRow, r.lowerBlurred, 1);
    }
}

// Row 0 reads itself: the left sample of x >= 3 is this pass's output at
// x - 3, the right one the input at x + 3, the lower ones row 3 untouched.
TEST(SkinSmoothBlur, TopRowReadsWhatThePassAlreadyWrote) {
    const TBitmap in = Noise(9, 8, 5);
    TBitmap out = in;
    BoxBlurDiagonal(out, 3);
    for (int c = 0; c < 3; ++c) {
        // At x = 4 the left column 1 has already been written on row 0. The right column 7 and row
        // 3 have not.
        int x = 4;
        int sum = At(out, 1, 0, c) + At(in, 1, 3, c) + At(in, 7, 0, c) + At(in, 7, 3, c);
        EXPECT_EQ(At(out, x, 0, c), sum >> 2);
        // x = 1: both columns stay at x (left) and x + 3, all unwritten yet.
        sum = At(in, 1, 0, c) + At(in, 1, 3, c) + At(in, 4, 0, c) + At(in, 4, 3, c);
        EXPECT_EQ(At(out, 1, 0, c), sum >> 2);
    }
}

// Each level from 0 to 255 goes through the whole pipeline. For v up to 205, ((v + 50) * 130 + v *
// 125) / 255 - 20 = (255v + 6500) / 255 - 20 = v + 25 - 20 = v + 5.
TEST(SkinSmoothPipeline, UniformImages) {
    for (int v = 0; v < 256; ++v) {
        TBitmap image = Uniform(9, 6, v);
        TBitmap detail = MaskOf(image, false);
        ASSERT_TRUE(detail.SamePixels(Uniform(9, 6, 127))) << v;
        InvertAndOverlay(detail);
        ASSERT_TRUE(detail.SamePixels(Uniform(9, 6, 130))) << v;
        SmoothPipelineLiteral(image);
        // Above 205 the brightening saturates at 255. For v = 230: (33150 + 28750) / 255 = 242,
        // minus 20 gives 222.
        int expected = v <= 205 ? v + 5 : (255 * 130 + 125 * v) / 255 - 20;
        ASSERT_TRUE(image.SamePixels(Uniform(9, 6, expected))) << v;
    }
    struct Case {
        int v, expected;
    };
    // 205 and 206 both end at 210, because 58900 / 255 truncates to 230.
    for (auto c : {Case{206, 210}, Case{230, 222}, Case{255, 235}, Case{0, 5}, Case{205, 210}}) {
        TBitmap image = Uniform(5, 4, c.v);
        SmoothPipelineLiteral(image);
        EXPECT_EQ(At(image, 2, 2, 0), c.expected) << c.v;
    }
}

// Blue and red run through all 256 values while green stays at 90. Every byte still matches the
// mask-130 formula, so blue and red never change the mask.
TEST(SkinSmoothPipeline, OnlyGreenDrivesTheMask) {
    // Green flat: mask 130 everywhere, every byte follows the per-byte formula.
    TBitmap image(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = image.ScanLine(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(y * 16 + x);
            p[1] = 90;
            p[2] = static_cast<std::uint8_t>(255 - (y * 16 + x));
        }
    TBitmap result = image;
    SmoothPipelineLiteral(result);
    // The steps are: brighten by 50 with a clamp, blend with the unbrightened byte at weight 130,
    // then subtract 20 with a clamp.
    auto formula = [](int v) { return ClampByte((std::min(255, v + 50) * 130 + v * 125) / 255 - 20); };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(At(result, x, y, c), formula(At(image, x, y, c))) << x << "," << y;
}

TEST(SkinSmoothPipeline, FieldWithTwoSpots) {
    // The field is 150 with a dark 3x3 spot of 100 and a bright 2x2 spot of 200. The mask rises to
    // 232 over the dark spot, falls to 25 over the bright one, and stays at 133 in open field.
    TBitmap image = Uniform(24, 24, 150);
    for (int y = 10; y <= 12; ++y)
        for (int x = 10; x <= 12; ++x) std::memset(image.ScanLine(y) + 3 * x, 100, 3);
    for (int y = 4; y <= 5; ++y)
        for (int x = 16; x <= 17; ++x) std::memset(image.ScanLine(y) + 3 * x, 200, 3);
    TBitmap mask = MaskOf(image);
    SmoothPipelineLiteral(image);
    struct Case {
        int x, y, mask, result;
    };
    for (auto c : {Case{11, 11, 232, 125}, Case{16, 4, 25, 184}, Case{4, 20, 133, 156}})
        for (int byte = 0; byte < 3; ++byte) {
            EXPECT_EQ(At(mask, c.x, c.y, byte), c.mask) << c.x << "," << c.y;
            EXPECT_EQ(At(image, c.x, c.y, byte), c.result) << c.x << "," << c.y;
        }
}

TEST(SkinSmoothPipeline, TinyImagesAreSmoothedAndEmptyOnesKept) {
    // Even at a single pixel, where the offset of 3 leaves the image at once, a flat 60 comes out
    // as 60 + 5.
    for (int w = 1; w <= 5; ++w)
        for (int h = 1; h <= 5; ++h) {
            TBitmap image = Uniform(w, h, 60);
            SmoothPipelineLiteral(image);
            EXPECT_TRUE(image.SamePixels(Uniform(w, h, 65))) << w << "x" << h;
        }
    // Zero-sized images go through without a throw and keep their stated width and height.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 7}, std::pair{7, 0}}) {
        TBitmap image(w, h);
        SmoothPipelineLiteral(image);
        EXPECT_EQ(image.Width(), w);
        EXPECT_EQ(image.Height(), h);
    }
}

TEST(SkinSmoothPipeline, MismatchedOperandsAreRefused) {
    TBitmap a(3, 3), b(3, 4);
    // Both an operand pair of different sizes and a mask of the wrong size throw EVelumioError.
    EXPECT_THROW(BlendOverlay(a, b), EVelumioError);
    EXPECT_THROW(MaskBlend(a, a, b), EVelumioError);
    // The refused call leaves its dest exactly as constructed.
    EXPECT_TRUE(a.SamePixels(TBitmap(3, 3)));
}

}  // namespace
