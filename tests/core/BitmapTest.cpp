#include "Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void Fill(TBitmap& b) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width() * 3; ++x) b.ScanLine(y)[x] = static_cast<std::uint8_t>(y * 31 + x * 7 + 1);
}

TEST(TBitmap, RowsAreAlignedForZeroCopyDisplay) {
    for (int w : {1, 2, 3, 4, 5, 433}) {
        TBitmap b(w, 3);
        EXPECT_EQ(b.Stride() % 4, 0) << w;
        EXPECT_GE(b.Stride(), w * 3);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.Bits()) % 64, 0u);
        EXPECT_EQ(b.ScanLine(2) - b.ScanLine(0), 2 * b.Stride());
    }
}

TEST(TBitmap, CopyIsIndependent) {
    TBitmap a(5, 4);
    Fill(a);
    TBitmap b = a;
    ASSERT_TRUE(b.SamePixels(a));
    b.ScanLine(3)[14] ^= 0xFF;
    EXPECT_FALSE(b.SamePixels(a));
    TBitmap c(1, 1);
    c = a;  // assignment takes size and pixels
    EXPECT_EQ(c.Width(), 5);
    EXPECT_EQ(c.Height(), 4);
    EXPECT_TRUE(c.SamePixels(a));
    a.ScanLine(0)[0] ^= 0xFF;
    EXPECT_FALSE(c.SamePixels(a));
}

TEST(TBitmap, ResizeKeepsWhatFits) {
    TBitmap a(6, 5);
    Fill(a);
    TBitmap orig = a;
    a.SetWidth(3);
    a.SetHeight(7);
    ASSERT_EQ(a.Width(), 3);
    ASSERT_EQ(a.Height(), 7);
    for (int y = 0; y < 5; ++y) EXPECT_EQ(std::memcmp(a.ScanLine(y), orig.ScanLine(y), 9), 0) << y;
    for (int y = 5; y < 7; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(a.ScanLine(y)[x], 0);
    a.SetSize(0, 0);
    EXPECT_TRUE(a.Empty());
}

TEST(TBitmap, BadSizesRaiseAndLeaveTheBitmapAlone) {
    TBitmap a(4, 4);
    Fill(a);
    TBitmap orig = a;
    struct Case { long long w, h; };
    for (Case c : {Case{-1, 4}, Case{4, -1}, Case{60000, 60000}, Case{TBitmap::kMaxPixels + 1, 1},
                   Case{1, TBitmap::kMaxPixels + 1}}) {
        EXPECT_THROW(TBitmap::CheckSize(c.w, c.h), EVelumioError) << c.w << "x" << c.h;
        if (c.w <= INT32_MAX && c.h <= INT32_MAX)
            EXPECT_THROW(a.SetSize(static_cast<int>(c.w), static_cast<int>(c.h)), EVelumioError);
    }
    EXPECT_TRUE(a.SamePixels(orig));
    EXPECT_NO_THROW(TBitmap::CheckSize(20000, 25000));
}

TEST(TBitmap, MoveLeavesSourceEmpty) {
    TBitmap a(3, 3);
    Fill(a);
    TBitmap copy = a;
    TBitmap b = std::move(a);
    EXPECT_TRUE(b.SamePixels(copy));
    EXPECT_TRUE(a.Empty());  // NOLINT(bugprone-use-after-move)
}

}  // namespace
