#include "BmpCodec.h"

#include "CodecTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <functional>

using namespace codectest;

namespace {

void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    v[at] = static_cast<std::uint8_t>(x);
    v[at + 1] = static_cast<std::uint8_t>(x >> 8);
}
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    Put16(v, at, x & 0xFFFF);
    Put16(v, at + 2, x >> 16);
}
std::uint32_t Get32(const std::vector<std::uint8_t>& v, std::size_t at) {
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<std::uint32_t>(v[at + 3]) << 24;
}

// Writes a BMP file the way other programs do, independently of EncodeBmp:
// any header size (12 = OS/2 1.x, 40, 108, 124), depth, orientation,
// palette and bit-field masks. stored(x, y) is the raw pixel value (palette
// index or packed pixel; for 24 bits 0xRRGGBB), y counted from the top.
struct TBmpFixture {
    int width = 0, height = 0, bpp = 24, headerSize = 40;
    bool topDown = false;
    std::uint32_t compression = 0;       // 0 plain, 3 bit fields
    std::array<std::uint32_t, 3> masks{};  // red, green, blue
    std::vector<std::array<std::uint8_t, 3>> palette;  // B, G, R
    std::function<std::uint32_t(int x, int y)> stored;

    std::vector<std::uint8_t> Build() const {
        const bool os2 = headerSize == 12;
        const std::size_t entry = os2 ? 3 : 4;
        const std::size_t maskBytes = compression == 3 && headerSize == 40 ? 12 : 0;
        const std::size_t offset = 14 + headerSize + maskBytes + palette.size() * entry;
        const std::size_t stride = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
        std::vector<std::uint8_t> f(offset + stride * height, 0);
        f[0] = 'B', f[1] = 'M';
        Put32(f, 2, static_cast<std::uint32_t>(f.size()));
        Put32(f, 10, static_cast<std::uint32_t>(offset));
        Put32(f, 14, static_cast<std::uint32_t>(headerSize));
        if (os2) {
            Put16(f, 18, width), Put16(f, 20, height), Put16(f, 22, 1), Put16(f, 24, bpp);
        } else {
            Put32(f, 18, width);
            Put32(f, 22, static_cast<std::uint32_t>(topDown ? -height : height));
            Put16(f, 26, 1), Put16(f, 28, bpp);
            Put32(f, 30, compression);
            Put32(f, 34, static_cast<std::uint32_t>(stride * height));
            Put32(f, 46, static_cast<std::uint32_t>(palette.size()));
            // The masks follow a 40-byte header and are part of larger ones:
            // at offset 54 either way.
            if (compression == 3)
                for (int i = 0; i < 3; ++i) Put32(f, 54 + 4 * i, masks[i]);
        }
        for (std::size_t i = 0; i < palette.size(); ++i)
            std::memcpy(&f[14 + headerSize + maskBytes + i * entry], palette[i].data(), 3);
        for (int y = 0; y < height; ++y) {
            std::size_t row = offset + (topDown ? y : height - 1 - y) * stride;
            for (int x = 0; x < width; ++x) {
                std::uint32_t v = stored(x, y);
                if (bpp < 8) {
                    std::size_t bit = static_cast<std::size_t>(x) * bpp;
                    f[row + bit / 8] |= static_cast<std::uint8_t>(v << (8 - bpp - bit % 8));
                } else {
                    for (int b = 0; b < bpp / 8; ++b) f[row + x * (bpp / 8) + b] = static_cast<std::uint8_t>(v >> (8 * b));
                }
            }
        }
        return f;
    }
};

std::array<std::uint8_t, 3> PixelAt(const TBitmap& b, int x, int y) {
    const std::uint8_t* p = b.ScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

// A channel of `bits` bits widened by bit replication, the usual reference.
int Replicate(std::uint32_t v, int bits) {
    std::uint32_t acc = 0;
    int have = 0;
    while (have < 8) {
        acc = acc << bits | v;
        have += bits;
    }
    return static_cast<int>(acc >> (have - 8));
}

}  // namespace

TEST(EncodeBmp, WritesTheExactUncompressed24BitLayout) {
    TBitmap b(3, 2);  // 9 bytes a row, padded to 12
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x) b.ScanLine(y)[x] = static_cast<std::uint8_t>(10 * y + x + 1);
    std::vector<std::uint8_t> f = EncodeBmp(b);

    ASSERT_EQ(f.size(), 14u + 40u + 2u * 12u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(Get32(f, 2), f.size());     // file size
    EXPECT_EQ(Get32(f, 6), 0u);           // both reserved words
    EXPECT_EQ(Get32(f, 10), 54u);         // pixel offset
    EXPECT_EQ(Get32(f, 14), 40u);         // header size
    EXPECT_EQ(Get32(f, 18), 3u);          // width
    EXPECT_EQ(Get32(f, 22), 2u);          // positive height: bottom-up
    EXPECT_EQ(f[26] | f[27] << 8, 1);     // planes
    EXPECT_EQ(f[28] | f[29] << 8, 24);    // bits per pixel
    EXPECT_EQ(Get32(f, 30), 0u);          // no compression
    EXPECT_EQ(Get32(f, 34), 24u);         // padded row size x height
    for (std::size_t at : {38u, 42u, 46u, 50u}) EXPECT_EQ(Get32(f, at), 0u) << at;  // density, colours
    // Bottom row first, then the top row, each followed by three zero bytes.
    const std::uint8_t expected[24] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0,
                                       1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0};
    EXPECT_EQ(std::memcmp(&f[54], expected, 24), 0);
}

TEST(EncodeBmp, RoundTripKeepsEveryPixel) {
    for (int w : {1, 2, 3, 4, 5, 31}) {
        TBitmap b = TestPicture(w, 7, static_cast<unsigned>(w));
        TBitmap back = DecodeBmp(EncodeBmp(b));
        EXPECT_TRUE(back.SamePixels(b)) << "width " << w;
    }
}

TEST(DecodeBmp, PalettedDepthsHeadersAndOrientations) {
    struct TCase {
        int bpp, headerSize;
        bool topDown;
    };
    const TCase cases[] = {{1, 40, false}, {1, 40, true},  {2, 40, false}, {4, 40, false}, {4, 124, true},
                           {8, 40, false}, {8, 40, true},  {8, 108, false}, {8, 12, false}, {4, 12, false}};
    for (const TCase& c : cases) {
        TBmpFixture fx;
        fx.width = 13, fx.height = 5, fx.bpp = c.bpp, fx.headerSize = c.headerSize, fx.topDown = c.topDown;
        const int colours = 1 << c.bpp;
        for (int i = 0; i < colours; ++i)
            fx.palette.push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i),
                                  static_cast<std::uint8_t>(i * 11 + 3)});
        fx.stored = [&](int x, int y) { return static_cast<std::uint32_t>((x * 3 + y * 5) % colours); };
        TBitmap b = DecodeBmp(fx.Build());
        ASSERT_EQ(b.Width(), 13);
        ASSERT_EQ(b.Height(), 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(PixelAt(b, x, y), fx.palette[fx.stored(x, y)])
                    << c.bpp << " bpp, header " << c.headerSize << (c.topDown ? " top-down" : "") << " at " << x << ","
                    << y;
    }
}

TEST(DecodeBmp, TrueColourDepthsAndBitFields) {
    struct TCase {
        const char* name;
        int bpp, headerSize;
        bool topDown;
        std::uint32_t compression;
        std::array<std::uint32_t, 3> masks;  // what the pixels are packed with
    };
    const TCase cases[] = {
        {"16-bit default 5-5-5", 16, 40, false, 0, {0x7C00, 0x03E0, 0x001F}},
        {"16-bit 5-6-5", 16, 40, true, 3, {0xF800, 0x07E0, 0x001F}},
        {"16-bit 4-4-4 in a v5 header", 16, 124, false, 3, {0x0F00, 0x00F0, 0x000F}},
        {"24-bit", 24, 40, false, 0, {0xFF0000, 0x00FF00, 0x0000FF}},
        {"24-bit top-down", 24, 40, true, 0, {0xFF0000, 0x00FF00, 0x0000FF}},
        {"32-bit default", 32, 40, false, 0, {0xFF0000, 0x00FF00, 0x0000FF}},
        {"32-bit bit fields, blue high", 32, 40, true, 3, {0x0000FF00, 0x00FF0000, 0xFF000000}},
        {"32-bit 10-10-10", 32, 108, false, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}},
    };
    for (const TCase& c : cases) {
        TBmpFixture fx;
        fx.width = 11, fx.height = 6, fx.bpp = c.bpp, fx.headerSize = c.headerSize, fx.topDown = c.topDown;
        fx.compression = c.compression, fx.masks = c.masks;
        auto field = [&](int ch, int x, int y) {
            std::uint32_t max = c.masks[ch] >> std::countr_zero(c.masks[ch]);
            // Corners hit 0 and full scale, the rest spreads over the range.
            if (x == 0) return std::uint32_t{0};
            if (x == 1) return max;
            return static_cast<std::uint32_t>((x * 7 + y * 13 + ch * 5) % (max + 1));
        };
        fx.stored = [&](int x, int y) {
            std::uint32_t v = 0;
            for (int ch = 0; ch < 3; ++ch) v |= field(ch, x, y) << std::countr_zero(c.masks[ch]);
            return v;
        };
        TBitmap b = DecodeBmp(fx.Build());
        ASSERT_EQ(b.Width(), 11) << c.name;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 11; ++x) {
                auto px = PixelAt(b, x, y);
                for (int ch = 0; ch < 3; ++ch) {
                    int bits = std::popcount(c.masks[ch]);
                    int got = px[2 - ch];  // stored B, G, R
                    if (x == 0) {
                        EXPECT_EQ(got, 0) << c.name;
                    } else if (x == 1) {
                        EXPECT_EQ(got, 255) << c.name << ": full scale must stay white";
                    }
                    // Bit replication is the common reference; proper
                    // scaling may differ from it by one level.
                    if (bits <= 8) {
                        EXPECT_NEAR(got, Replicate(field(ch, x, y), bits), 1) << c.name << " " << x << "," << y;
                    } else {  // wider channels: the top 8 bits, rounded
                        EXPECT_NEAR(got, field(ch, x, y) >> (bits - 8), 1) << c.name << " " << x << "," << y;
                    }
                }
            }
    }
}

TEST(DecodeBmp, SixteenBitChannelsWidenByRoundedScaling) {
    // v * 255 / 31 rounded to nearest, exactly; a plain shift (v << 3)
    // would give 0, 8, 120, 128, 240, 248.
    const std::uint32_t in[] = {0, 1, 15, 16, 30, 31};
    const int out[] = {0, 8, 123, 132, 247, 255};
    TBmpFixture fx;
    fx.width = 6, fx.height = 1, fx.bpp = 16;
    fx.stored = [&](int x, int) { return in[x] << 10 | in[5 - x] << 5 | in[x]; };  // 5-5-5: red, green, blue
    TBitmap b = DecodeBmp(fx.Build());
    ASSERT_EQ(b.Width(), 6);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(PixelAt(b, x, 0), (std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(out[x]), static_cast<std::uint8_t>(out[5 - x]),
                                                                 static_cast<std::uint8_t>(out[x])}))
            << "value " << in[x];
    }
}

TEST(DecodeBmp, PaletteShorterThanTheIndicesGivesBlackInsteadOfReadingOn) {
    TBmpFixture fx;
    fx.width = 4, fx.height = 1, fx.bpp = 8;
    fx.palette = {{10, 20, 30}, {40, 50, 60}};
    fx.stored = [](int x, int) { return static_cast<std::uint32_t>(x * 100); };  // 0, 100, 200, 300 & 255
    TBitmap b = DecodeBmp(fx.Build());
    EXPECT_EQ(PixelAt(b, 0, 0), (std::array<std::uint8_t, 3>{10, 20, 30}));
    for (int x = 1; x < 4; ++x) EXPECT_EQ(PixelAt(b, x, 0), (std::array<std::uint8_t, 3>{0, 0, 0})) << x;
}

namespace {

// A 4 x 3 RLE file (8 bits when rle8, else 4 bits) with the given data.
std::vector<std::uint8_t> RleFile(bool rle8, const std::vector<std::uint8_t>& data, int width = 4, int height = 3) {
    const std::size_t colours = rle8 ? 256 : 16, offset = 14 + 40 + colours * 4;
    std::vector<std::uint8_t> f(offset, 0);
    f[0] = 'B', f[1] = 'M';
    Put32(f, 10, static_cast<std::uint32_t>(offset));
    Put32(f, 14, 40);
    Put32(f, 18, static_cast<std::uint32_t>(width));
    Put32(f, 22, static_cast<std::uint32_t>(height));
    Put16(f, 26, 1);
    Put16(f, 28, rle8 ? 8 : 4);
    Put32(f, 30, rle8 ? 1 : 2);
    for (std::size_t i = 0; i < colours; ++i) {  // colour i = (i, 2i, 3i) as B, G, R
        f[54 + 4 * i] = static_cast<std::uint8_t>(i);
        f[55 + 4 * i] = static_cast<std::uint8_t>(2 * i);
        f[56 + 4 * i] = static_cast<std::uint8_t>(3 * i);
    }
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// Palette index of each pixel, top row first; -1 for black (skipped).
void ExpectIndices(const TBitmap& b, const std::vector<int>& indices) {
    ASSERT_EQ(static_cast<int>(indices.size()), b.Width() * b.Height());
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            int i = indices[y * b.Width() + x];
            std::array<std::uint8_t, 3> want{};
            if (i >= 0) want = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(2 * i), static_cast<std::uint8_t>(3 * i)};
            EXPECT_EQ(PixelAt(b, x, y), want) << x << "," << y;
        }
}

}  // namespace

TEST(DecodeBmp, RunLengthCodesRunsLiteralsDeltasAndEarlyEnd) {
    // Bottom row: a literal 7, 8, 9 (padded to even), a run of one 5; end of
    // line. Middle row: delta two right (skipping two pixels), a run of 2 of
    // 9; end of line. Then end of bitmap: the top row stays black.
    TBitmap b8 = DecodeBmp(RleFile(true, {0, 3, 7, 8, 9, 0, 1, 5, 0, 0, 0, 2, 2, 0, 2, 9, 0, 0, 0, 1}));
    ExpectIndices(b8, {-1, -1, -1, -1, /**/ -1, -1, 9, 9, /**/ 7, 8, 9, 5});

    // RLE4: a run alternates its two nibbles; a literal of 3 nibbles takes
    // two bytes (already even).
    TBitmap b4 = DecodeBmp(RleFile(false, {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 1, 0xF0, 0, 0, 2, 0xAB, 2, 0xCD, 0, 1}));
    ExpectIndices(b4, {10, 11, 12, 13, /**/ 3, 4, 5, 15, /**/ 1, 2, 1, 2});
}

TEST(DecodeBmp, RefusesInvalidFiles) {
    TBmpFixture base;
    base.width = 8, base.height = 4, base.bpp = 8;
    for (int i = 0; i < 256; ++i) base.palette.push_back({static_cast<std::uint8_t>(i), 0, 0});
    base.stored = [](int x, int y) { return static_cast<std::uint32_t>(x + y); };
    const std::vector<std::uint8_t> good = base.Build();
    ASSERT_NO_THROW(DecodeBmp(good));

    struct TCase {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    const TCase cases[] = {
        {"empty file", [](auto& f) { f.clear(); }},
        {"not BM", [](auto& f) { f[1] = 'X'; }},
        {"header size 66", [](auto& f) { Put32(f, 14, 66); }},
        {"zero width", [](auto& f) { Put32(f, 18, 0); }},
        {"negative width", [](auto& f) { Put32(f, 18, static_cast<std::uint32_t>(-8)); }},
        {"zero height", [](auto& f) { Put32(f, 22, 0); }},
        {"two planes", [](auto& f) { Put16(f, 26, 2); }},
        {"7 bits per pixel", [](auto& f) { Put16(f, 28, 7); }},
        {"30000 bits per pixel", [](auto& f) { Put16(f, 28, 30000); }},
        {"PNG compression", [](auto& f) { Put32(f, 30, 5); }},
        {"unknown compression", [](auto& f) { Put32(f, 30, 99); }},
        {"RLE8 top-down", [](auto& f) { Put32(f, 30, 1), Put32(f, 22, static_cast<std::uint32_t>(-4)); }},
        {"palette claims more colours than fit", [](auto& f) { Put32(f, 46, 0x12341234); }},
        {"pixel offset inside the headers", [](auto& f) { Put32(f, 10, 20); }},
        {"pixel offset past the end", [](auto& f) { Put32(f, 10, static_cast<std::uint32_t>(f.size())); }},
        {"last row cut short", [](auto& f) { f.resize(f.size() - 5); }},
        {"half the rows missing", [](auto& f) { f.resize(f.size() - 16); }},
        {"bit fields on 8 bits", [](auto& f) { Put32(f, 30, 3); }},
    };
    for (const TCase& c : cases) {
        std::vector<std::uint8_t> f = good;
        c.spoil(f);
        try {
            DecodeBmp(f);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const EVelumioError& e) {
            EXPECT_STREQ(e.what(), kInvalidBmpMessage) << c.name;
        }
    }

    TBmpFixture bf;
    bf.width = 2, bf.height = 2, bf.bpp = 16, bf.compression = 3, bf.masks = {0xF00F, 0x00F0, 0x0F00};
    bf.stored = [](int, int) { return 0u; };
    EXPECT_THROW(DecodeBmp(bf.Build()), EVelumioError) << "a mask with a gap";

    // Run-length data that writes past its row, or ends before the end code.
    const std::vector<std::vector<std::uint8_t>> badRuns = {
        {5, 1, 0, 1},                    // run of 5 in a row of 4
        {2, 1, 0, 6, 1, 2, 3, 4, 5, 6},  // literal of 6 after 2
        {0, 2, 1, 9, 0, 1},              // delta above the top
        {4, 1, 0, 0, 4, 1},              // data ends in the second row
        {0, 3, 1, 2},                    // literal without its bytes
    };
    for (const auto& run : badRuns) EXPECT_THROW(DecodeBmp(RleFile(true, run)), EVelumioError) << int(run[0]);
}

TEST(DecodeBmp, EveryTruncationOfAFileIsRefusedCleanly) {
    TBmpFixture fx;
    fx.width = 8, fx.height = 3, fx.bpp = 4;  // rows need no padding
    for (int i = 0; i < 16; ++i) fx.palette.push_back({static_cast<std::uint8_t>(i * 16), 1, 2});
    fx.stored = [](int x, int y) { return static_cast<std::uint32_t>((x + y) & 15); };
    std::vector<std::uint8_t> f = fx.Build();
    for (std::size_t n = 0; n < f.size(); ++n) {
        std::vector<std::uint8_t> cut(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(DecodeBmp(cut), EVelumioError) << n << " of " << f.size() << " bytes";
    }
}

TEST(DecodeBmp, HugeClaimsAreRefusedBeforeAllocating) {
    auto header = [](std::int32_t w, std::int32_t h, int bpp, std::uint32_t compression, std::size_t dataBytes) {
        std::vector<std::uint8_t> f(54 + (bpp <= 8 ? 1024 : 0) + dataBytes, 0);
        f[0] = 'B', f[1] = 'M';
        Put32(f, 10, 54 + (bpp <= 8 ? 1024 : 0));
        Put32(f, 14, 40);
        Put32(f, 18, static_cast<std::uint32_t>(w));
        Put32(f, 22, static_cast<std::uint32_t>(h));
        Put16(f, 26, 1);
        Put16(f, 28, bpp);
        Put32(f, 30, compression);
        Put32(f, 34, 0xFFFFFFF0u);  // an image size of 4 GB, to be ignored
        return f;
    };
    const long before = PeakRssMb();
    try {
        DecodeBmp(header(60000, 60000, 24, 0, 64));
        ADD_FAILURE() << "60000 x 60000 opened";
    } catch (const EVelumioError& e) {
        EXPECT_EQ(std::string(e.what()), "图像过大 (60000 × 60000)，上限为 500 百万像素");
    }
    // Below the limit but far beyond what the file holds.
    EXPECT_THROW(DecodeBmp(header(20000, 20000, 24, 0, 64)), EVelumioError);
    EXPECT_THROW(DecodeBmp(header(20000, -20000, 32, 0, 64)), EVelumioError);
    EXPECT_THROW(DecodeBmp(header(20000, 20000, 8, 1, 64)), EVelumioError);  // RLE8: 64 bytes for 400 MP
    EXPECT_LT(PeakRssMb() - before, 100) << "a refused header allocated its pixels";
}
