#include "Bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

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

// Copies share the pixel buffer until one of them is written.
TEST(TBitmapSharing, CopySharesAndFirstWriteDetaches) {
    TBitmap a(7, 5);
    Fill(a);
    const TBitmap original = a;
    TBitmap b = a;
    TBitmap c;
    c = a;
    EXPECT_EQ(std::as_const(b).Bits(), std::as_const(a).Bits());
    EXPECT_EQ(std::as_const(c).Bits(), std::as_const(a).Bits());
    EXPECT_TRUE(a.IsShared());

    // Reading through the const forms copies nothing.
    const std::uint8_t* shared = std::as_const(a).Bits();
    EXPECT_EQ(std::as_const(b).ScanLine(4), shared + 4 * b.Stride());

    b.ScanLine(2)[5] ^= 0xFF;  // b takes a buffer of its own
    EXPECT_NE(std::as_const(b).Bits(), shared);
    EXPECT_EQ(std::as_const(a).Bits(), shared);
    EXPECT_TRUE(a.SamePixels(original));
    EXPECT_TRUE(c.SamePixels(original));
    EXPECT_FALSE(b.SamePixels(original));
    EXPECT_EQ(b.ScanLine(2)[5], original.ScanLine(2)[5] ^ 0xFF);
    // The padding of a detached copy stays zero.
    for (int y = 0; y < b.Height(); ++y)
        for (std::ptrdiff_t x = b.Width() * 3; x < b.Stride(); ++x) EXPECT_EQ(std::as_const(b).ScanLine(y)[x], 0);

    // The last holders still share: writing through Bits() of one detaches it
    // alone.
    a.Bits()[0] ^= 0xFF;
    EXPECT_TRUE(c.SamePixels(original));
    EXPECT_FALSE(a.SamePixels(original));
    EXPECT_FALSE(c.IsShared() && std::as_const(c).Bits() == std::as_const(a).Bits());

    // A sole holder writes in place.
    TBitmap only(3, 3);
    const std::uint8_t* before = std::as_const(only).Bits();
    EXPECT_FALSE(only.IsShared());
    EXPECT_EQ(only.ScanLine(1), before + only.Stride());
    // Once its copy is gone, a holder is alone again and writes in place.
    {
        TBitmap gone = only;
        EXPECT_TRUE(only.IsShared());
    }
    EXPECT_FALSE(only.IsShared());
    EXPECT_EQ(only.Bits(), before);
}

TEST(TBitmapSharing, DetachAndAssignmentKeepEachHoldersPixels) {
    TBitmap a(4, 4);
    Fill(a);
    const TBitmap original = a;
    TBitmap b = a;
    b.Detach();
    EXPECT_FALSE(b.IsShared());
    EXPECT_NE(std::as_const(b).Bits(), std::as_const(a).Bits());
    EXPECT_TRUE(b.SamePixels(original));

    // Assigning a bitmap that shares our own buffer, or ourselves.
    TBitmap c = a;
    c = a;
    c = std::as_const(c);
    EXPECT_TRUE(c.SamePixels(original));
    EXPECT_EQ(std::as_const(c).Bits(), std::as_const(a).Bits());

    // Moves hand the buffer on and copy nothing.
    const std::uint8_t* shared = std::as_const(a).Bits();
    TBitmap moved = std::move(c);
    EXPECT_EQ(std::as_const(moved).Bits(), shared);
    EXPECT_TRUE(c.Empty());  // NOLINT(bugprone-use-after-move)
    moved = TBitmap(2, 2);
    EXPECT_TRUE(a.SamePixels(original));
}

// Resizing a shared bitmap gives it new pixels; the other holders keep the
// old ones, at the old size.
TEST(TBitmapSharing, ResizingASharedBitmapLeavesTheOthersAlone) {
    struct Case { int w, h; };
    for (Case size : {Case{3, 7}, Case{9, 2}, Case{0, 0}, Case{6, 5}}) {
        TBitmap a(6, 5);
        Fill(a);
        const TBitmap original = a;
        TBitmap b = a;
        b.SetSize(size.w, size.h);
        EXPECT_TRUE(a.SamePixels(original)) << size.w << "x" << size.h;
        EXPECT_EQ(a.Width(), 6);
        ASSERT_EQ(b.Width(), size.w);
        ASSERT_EQ(b.Height(), size.h);
        for (int y = 0; y < std::min(5, size.h); ++y)
            EXPECT_EQ(std::memcmp(std::as_const(b).ScanLine(y), original.ScanLine(y), std::min(6, size.w) * 3), 0);
        b.SetSize(1, 1);
        b.ScanLine(0)[0] = 77;
        EXPECT_TRUE(a.SamePixels(original));
    }
}

// Two threads read one shared buffer while making and dropping copies of it
// as fast as they can and writing detached copies of their own. The count of
// holders must come out exact: a lost update either frees the buffer under a
// reader or leaves it marked shared for good. Nobody's pixels may change but
// the writer's own.
TEST(TBitmapSharing, ConcurrentHoldersOfOneBufferAreSafe) {
    TBitmap original(64, 48);
    Fill(original);
    std::optional<TBitmap> shared(original);  // the buffer both threads read
    auto checksum = [](const TBitmap& b) {
        unsigned long sum = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width() * 3; ++x) sum = sum * 31 + b.ScanLine(y)[x];
        return sum;
    };
    const unsigned long expected = checksum(original);
    unsigned long mismatches[2] = {0, 0};
    auto work = [&](int k) {
        for (int i = 0; i < 200000; ++i) {
            TBitmap mine = *shared;
            TBitmap other = mine;
            mine = other;
            if (i % 1000 == k) {
                if (checksum(other) != expected) ++mismatches[k];
                mine.ScanLine(0)[0] ^= 0xFF;  // detaches that copy only
                if (checksum(mine) == expected) ++mismatches[k];
            }
        }
    };
    std::thread t0(work, 0), t1(work, 1);
    t0.join();
    t1.join();
    EXPECT_EQ(mismatches[0], 0u);
    EXPECT_EQ(mismatches[1], 0u);
    EXPECT_TRUE(shared->SamePixels(original));
    // Exactly the two named holders remain.
    EXPECT_EQ(std::as_const(*shared).Bits(), std::as_const(original).Bits());
    EXPECT_TRUE(original.IsShared());
    shared.reset();
    EXPECT_FALSE(original.IsShared());
}

// Large buffers come from their own mapping: zero-filled, aligned, and
// handed back whole.
TEST(TBitmapSharing, LargeBuffersBehaveLikeSmallOnes) {
    TBitmap big(2000, 1500);  // 9 MB
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(std::as_const(big).Bits()) % 64, 0u);
    for (int y : {0, 749, 1499})
        for (int x : {0, 3000, 5999}) EXPECT_EQ(std::as_const(big).ScanLine(y)[x], 0);
    big.ScanLine(1499)[5999] = 9;
    TBitmap copy = big;
    copy.ScanLine(0)[0] = 1;
    EXPECT_EQ(std::as_const(big).ScanLine(0)[0], 0);
    EXPECT_EQ(std::as_const(copy).ScanLine(1499)[5999], 9);
    big.SetSize(2001, 1500);  // wider rows, padded
    EXPECT_EQ(std::as_const(big).ScanLine(1499)[5999], 9);
    EXPECT_EQ(std::as_const(big).ScanLine(1499)[6002], 0);
    TBitmap fresh = TBitmap::Uninitialized(2001, 1500);
    for (int y : {0, 1499}) EXPECT_EQ(std::as_const(fresh).ScanLine(y)[6003], 0);
}

}  // namespace
