// The fast turns must give exactly the literal turns' bytes: every size up
// to 40 x 40 (empty, 1-pixel strips and odd sizes included), sizes around
// the tile edges and the vector widths, and pictures large enough for two
// threads, on one and two threads and on each instruction set the kernels
// were built for that this CPU runs. The mirrors and diagonal mirrors, which have no literal form of
// their own, are checked against their per-pixel mapping.
#include "Rotate.h"
#include "RotateFast.h"
#include "RotateRows.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <random>

#include <sys/mman.h>
#include <string>
#include <vector>

namespace {

using testimages::Noise;

std::string Size(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// Compares all three fast turns with the literal ones on one picture.
void ExpectSameAsLiteral(const TBitmap& src, int threads) {
    struct TPair {
        const char* name;
        void (*literal)(TBitmap&);
        TBitmap (*fast)(const TBitmap&, int);
    };
    const TPair pairs[] = {{"clockwise", RotateClockwise, RotateClockwiseFast},
                           {"counter-clockwise", RotateCounterClockwise, RotateCounterClockwiseFast},
                           {"half turn", RotateHalfTurn, RotateHalfTurnFast}};
    for (const TPair& p : pairs) {
        TBitmap expected = src;
        p.literal(expected);
        const TBitmap before = src;
        TBitmap got = p.fast(src, threads);
        ASSERT_EQ(got.Width(), expected.Width()) << p.name << ' ' << Size(src.Width(), src.Height());
        ASSERT_EQ(got.Height(), expected.Height()) << p.name << ' ' << Size(src.Width(), src.Height());
        ASSERT_TRUE(got.SamePixels(expected)) << p.name << ' ' << Size(src.Width(), src.Height()) << ", "
                                              << threads << " thread(s)";
        ASSERT_TRUE(src.SamePixels(before)) << p.name << " changed its source";
        // Row padding must be zero: the BMP writer and the GUI see whole rows.
        const int rowBytes = 3 * got.Width();
        for (int y = 0; y < got.Height(); ++y)
            for (int i = rowBytes; i < got.Stride(); ++i) ASSERT_EQ(got.ScanLine(y)[i], 0) << p.name;
    }
}

// Runs body once per kernel target, the best one restored afterwards.
template <class Body>
void OnEachTarget(Body body) {
    for (const std::string& target : rotate::KernelTargets()) {
        SCOPED_TRACE(target);
        rotate::UseKernelTarget(target);
        body();
    }
    rotate::UseKernelTarget("");
}

TEST(RotateFast, EverySmallSizeMatchesTheLiteralTurns) {
    OnEachTarget([] {
        for (int h = 0; h <= 40; ++h)
            for (int w = 0; w <= 40; ++w) ExpectSameAsLiteral(Noise(w, h, 1000u * w + h), 1);
    });
}

// Tiles are 512 destination rows (source columns) by 64 destination columns
// (source rows); vectors hold 4 to 16 pixels, and a tile's last store may
// reach 16 bytes into the next tile.
TEST(RotateFast, SizesAroundTheTileEdgesMatch) {
    const int edges[] = {1, 15, 16, 17, 21, 22, 47, 48, 63, 64, 65, 66, 69, 70, 71, 127, 128, 129, 511, 512, 513};
    OnEachTarget([&] {
        for (int h : edges)
            for (int w : edges) ExpectSameAsLiteral(Noise(w, h, 7u * w + 13u * h), 1);
    });
}

TEST(RotateFast, LargePicturesMatchOnOneAndTwoThreads) {
    const std::vector<std::pair<int, int>> sizes = {{1031, 1029}, {1500, 701}, {4097, 257}, {3, 400000}, {400000, 3}};
    for (auto [w, h] : sizes) {
        const TBitmap src = Noise(w, h, static_cast<unsigned>(w ^ h));
        for (int threads : {1, 2}) ExpectSameAsLiteral(src, threads);
    }
}

// The mirrors against their mappings, written out pixel by pixel here.
TEST(RotateFast, MirrorsFollowTheirMappings) {
    struct TMirror {
        const char* name;
        TBitmap (*fast)(const TBitmap&, int);
        bool swaps;
        // Destination (column, row) of source pixel (x, y) in a w x h picture.
        std::pair<int, int> (*place)(int x, int y, int w, int h);
    };
    const TMirror mirrors[] = {
        {"left-right", MirrorLeftRightFast, false, [](int x, int y, int w, int) { return std::pair{w - 1 - x, y}; }},
        {"top-bottom", MirrorTopBottomFast, false, [](int x, int y, int, int h) { return std::pair{x, h - 1 - y}; }},
        {"transpose", TransposeFast, true, [](int x, int y, int, int) { return std::pair{y, x}; }},
        {"transverse", TransverseFast, true,
         [](int x, int y, int w, int h) { return std::pair{h - 1 - y, w - 1 - x}; }},
    };
    const std::vector<std::pair<int, int>> sizes = {{0, 0}, {0, 3}, {3, 0}, {1, 1}, {1, 9}, {9, 1},
                                                    {5, 3}, {65, 130}, {1100, 1000}};
    for (const TMirror& m : mirrors)
        for (auto [w, h] : sizes)
            for (int threads : {1, 2}) {
                SCOPED_TRACE(std::string(m.name) + ' ' + Size(w, h) + ", threads " + std::to_string(threads));
                const TBitmap src = Noise(w, h, 99u + w + h);
                TBitmap got = m.fast(src, threads);
                ASSERT_EQ(got.Width(), m.swaps ? h : w);
                ASSERT_EQ(got.Height(), m.swaps ? w : h);
                bool same = true;
                for (int y = 0; y < h && same; ++y)
                    for (int x = 0; x < w && same; ++x) {
                        auto [c, r] = m.place(x, y, w, h);
                        same = std::equal(src.ScanLine(y) + 3 * x, src.ScanLine(y) + 3 * x + 3, got.ScanLine(r) + 3 * c);
                    }
                EXPECT_TRUE(same);
            }
}

}  // namespace

namespace {

// A kept result of the wrong size is refused untouched; one that shares the
// source's pixels (a copy of it) is written without changing the source.
TEST(RotateFast, TurnIntoChecksAndDetachesItsResult) {
    const TBitmap src = Noise(70, 40, 3);
    TBitmap wrong(70, 40);
    EXPECT_THROW(TurnInto(src, TTurn::Clockwise, wrong), EVelumioError);
    EXPECT_TRUE(wrong.SamePixels(TBitmap(70, 40)));

    TBitmap shared = src;
    TurnInto(src, TTurn::HalfTurn, shared);
    TBitmap expected = Noise(70, 40, 3);
    RotateHalfTurn(expected);
    EXPECT_TRUE(shared.SamePixels(expected));
    EXPECT_TRUE(src.SamePixels(Noise(70, 40, 3)));
}

}  // namespace

namespace {

// Rows more than 2^31 / 16 bytes apart do not fit the gathers' 32-bit
// offsets (a picture over 44 million pixels wide): such tiles must still come
// out right. Only the touched pages of the reserved span are ever backed.
TEST(RotateFast, TilesOfVeryWideRowsAreCopiedRight) {
    const std::ptrdiff_t rowStep = std::ptrdiff_t{1} << 28;  // 256 MB between source rows
    const int rows = 3, columns = 20;
    const std::size_t span = static_cast<std::size_t>(rowStep) * rows + 4096;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* base = static_cast<std::uint8_t*>(mapped);
    std::mt19937 rng(5);
    // Destination row r, pixel c is source pixel r of source row c.
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(rows) * 3 * columns + 64, 0xEE);
    for (int c = 0; c < rows; ++c)
        for (int i = 0; i < 3 * columns + 4; ++i) base[c * rowStep + i] = static_cast<std::uint8_t>(rng());
    // rows and columns swapped: `columns` destination rows of `rows` pixels.
    rotate::GatherTile(base, rowStep, 3, dst.data(), 3 * rows, rows, columns, 0);
    bool same = true;
    for (int r = 0; r < columns; ++r)
        for (int c = 0; c < rows; ++c)
            same = same && std::equal(base + c * rowStep + 3 * r, base + c * rowStep + 3 * r + 3,
                                      dst.data() + 3 * rows * r + 3 * c);
    EXPECT_TRUE(same);
    EXPECT_EQ(dst[3 * rows * columns], 0xEE) << "wrote past the tile";
    munmap(mapped, span);
}

}  // namespace
