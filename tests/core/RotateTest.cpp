// The literal turns against pictures worked out by hand: every pixel of a
// small asymmetric picture must land where the mapping puts it, the 1-pixel
// strips must keep their order the right way round, and empty pictures turn
// into empty pictures of the turned size.
#include "Rotate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A picture whose pixel (x, y) is the three bytes {tag, 'a' + x, '0' + y}.
TBitmap Labelled(int w, int h, std::uint8_t tag = 7) {
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.ScanLine(y) + 3 * x;
            p[0] = tag;
            p[1] = static_cast<std::uint8_t>('a' + x);
            p[2] = static_cast<std::uint8_t>('0' + y);
        }
    return b;
}

// The picture as rows of "x,y" labels, e.g. "a0 b0 / a1 b1".
std::string Labels(const TBitmap& b) {
    std::string s;
    for (int y = 0; y < b.Height(); ++y) {
        if (y) s += " / ";
        for (int x = 0; x < b.Width(); ++x) {
            const std::uint8_t* p = b.ScanLine(y) + 3 * x;
            if (x) s += ' ';
            s += static_cast<char>(p[1]);
            s += static_cast<char>(p[2]);
        }
    }
    return s;
}

using TTurn = void (*)(TBitmap&);

struct TCase {
    const char* name;
    TTurn turn;
    int w, h;
    int newW, newH;
    const char* expected;
};

TEST(RotateLiteral, PixelsLandWhereTheMappingSays) {
    const TCase cases[] = {
        // 3 x 2:  a0 b0 c0 / a1 b1 c1
        {"clockwise", RotateClockwise, 3, 2, 2, 3, "a1 a0 / b1 b0 / c1 c0"},
        {"counter-clockwise", RotateCounterClockwise, 3, 2, 2, 3, "c0 c1 / b0 b1 / a0 a1"},
        {"half turn", RotateHalfTurn, 3, 2, 3, 2, "c1 b1 a1 / c0 b0 a0"},
        // 1 pixel wide: the top pixel ends at the right end (clockwise) or the
        // left end (counter-clockwise).
        {"strip clockwise", RotateClockwise, 1, 4, 4, 1, "a3 a2 a1 a0"},
        {"strip counter-clockwise", RotateCounterClockwise, 1, 4, 4, 1, "a0 a1 a2 a3"},
        {"strip half turn", RotateHalfTurn, 1, 4, 1, 4, "a3 / a2 / a1 / a0"},
        {"row clockwise", RotateClockwise, 4, 1, 1, 4, "a0 / b0 / c0 / d0"},
        {"row counter-clockwise", RotateCounterClockwise, 4, 1, 1, 4, "d0 / c0 / b0 / a0"},
        {"single pixel", RotateClockwise, 1, 1, 1, 1, "a0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap b = Labelled(c.w, c.h);
        c.turn(b);
        ASSERT_EQ(b.Width(), c.newW);
        ASSERT_EQ(b.Height(), c.newH);
        EXPECT_EQ(Labels(b), c.expected);
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) EXPECT_EQ(b.ScanLine(y)[3 * x], 7) << "blue byte moved";
    }
}

TEST(RotateLiteral, TurnsComposeAndUndo) {
    const TBitmap start = Labelled(5, 3);
    TBitmap b = start;
    RotateClockwise(b);
    RotateCounterClockwise(b);
    EXPECT_TRUE(b.SamePixels(start));
    RotateClockwise(b);
    RotateClockwise(b);
    TBitmap half = start;
    RotateHalfTurn(half);
    EXPECT_TRUE(b.SamePixels(half));
    RotateClockwise(b);
    RotateClockwise(b);
    EXPECT_TRUE(b.SamePixels(start));
}

TEST(RotateLiteral, EmptyPicturesTakeTheTurnedSize) {
    const std::vector<std::pair<int, int>> sizes = {{0, 0}, {0, 5}, {4, 0}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        TBitmap cw(w, h), ccw(w, h), half(w, h);
        RotateClockwise(cw);
        RotateCounterClockwise(ccw);
        RotateHalfTurn(half);
        EXPECT_EQ(cw.Width(), h);
        EXPECT_EQ(cw.Height(), w);
        EXPECT_EQ(ccw.Width(), h);
        EXPECT_EQ(ccw.Height(), w);
        EXPECT_EQ(half.Width(), w);
        EXPECT_EQ(half.Height(), h);
    }
}

}  // namespace
