// Every EXIF orientation on a small picture with no symmetry: the upright
// picture is built here pixel by pixel from the tag's meaning (which stored
// pixel each upright pixel shows), independently of the turn engine.
#include "Orientation.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Random bytes: no turn or mirror of it equals another.
TBitmap Asymmetric(int w, int h) { return testimages::Noise(w, h, 42); }

// The upright picture: uw x uh, pixel (u, v) taken from stored pixel from(u, v).
TBitmap Pulled(const TBitmap& stored, int uw, int uh, const std::function<std::pair<int, int>(int, int)>& from) {
    TBitmap b(uw, uh);
    for (int v = 0; v < uh; ++v)
        for (int u = 0; u < uw; ++u) {
            auto [x, y] = from(u, v);
            std::copy_n(stored.ScanLine(y) + 3 * x, 3, b.ScanLine(v) + 3 * u);
        }
    return b;
}

TEST(ExifOrientation, EachValueGivesTheUprightPicture) {
    for (auto [w, h] : {std::pair{5, 3}, std::pair{3, 5}, std::pair{1, 4}, std::pair{130, 67}}) {
        const TBitmap s = Asymmetric(w, h);
        // The tag says where the stored rows and columns belong when seen upright.
        const TBitmap expected[9] = {
            {},
            Pulled(s, w, h, [](int u, int v) { return std::pair{u, v}; }),
            Pulled(s, w, h, [w](int u, int v) { return std::pair{w - 1 - u, v}; }),          // mirrored left-right
            Pulled(s, w, h, [w, h](int u, int v) { return std::pair{w - 1 - u, h - 1 - v}; }),  // upside down
            Pulled(s, w, h, [h](int u, int v) { return std::pair{u, h - 1 - v}; }),          // mirrored top-bottom
            Pulled(s, h, w, [](int u, int v) { return std::pair{v, u}; }),                   // transposed
            Pulled(s, h, w, [h](int u, int v) { return std::pair{v, h - 1 - u}; }),          // stored a turn counter-clockwise
            Pulled(s, h, w, [w, h](int u, int v) { return std::pair{w - 1 - v, h - 1 - u}; }),  // transversed
            Pulled(s, h, w, [w](int u, int v) { return std::pair{w - 1 - v, u}; }),          // stored a turn clockwise
        };
        for (int o = 1; o <= 8; ++o) {
            SCOPED_TRACE("orientation " + std::to_string(o) + ", " + std::to_string(w) + " x " + std::to_string(h));
            const TBitmap got = ApplyExifOrientation(s, o);
            EXPECT_TRUE(got.SamePixels(expected[o]));
        }
    }
}

TEST(ExifOrientation, OtherValuesLeaveThePictureAsStored) {
    const TBitmap s = Asymmetric(4, 3);
    for (int o : {0, 9, -1, 65535}) EXPECT_TRUE(ApplyExifOrientation(s, o).SamePixels(s)) << o;
}

TEST(ExifOrientation, EmptyPicturesStayEmpty) {
    for (int o = 1; o <= 8; ++o) {
        const TBitmap got = ApplyExifOrientation(TBitmap(0, 6), o);
        EXPECT_TRUE(got.Empty()) << o;
        EXPECT_EQ(got.Width() + got.Height(), 6) << o;
    }
}

}  // namespace
