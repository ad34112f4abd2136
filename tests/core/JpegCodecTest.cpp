#include "JpegCodec.h"

#include "BmpCodec.h"
#include "CodecTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <jerror.h>
#include <jpeglib.h>

using namespace codectest;

namespace {

bool HaveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

// Runs a libjpeg tool through the shell; file names are our own temp paths.
void RunTool(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

std::string MessageOf(const std::vector<std::uint8_t>& file) {
    try {
        DecodeJpeg(file);
    } catch (const EVelumioError& e) {
        return e.what();
    }
    return "(opened)";
}

// Offset of the first marker `code` (0xFF, code) outside entropy-coded data
// (inside it 0xFF is always followed by 0x00 or a restart code).
std::size_t FindMarker(const std::vector<std::uint8_t>& f, std::uint8_t code, std::size_t from = 2) {
    for (std::size_t i = from; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == code) return i;
    return std::string::npos;
}

// A JPEG written by libjpeg from rows that all equal `row`, with
// `configure` run after jpeg_set_defaults: files our encoder never makes.
std::vector<std::uint8_t> CompressRows(JDIMENSION width, JDIMENSION height, int components, J_COLOR_SPACE input,
                                       std::vector<std::uint8_t> row,
                                       const std::function<void(jpeg_compress_struct&)>& configure) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = width, c.image_height = height, c.input_components = components, c.in_color_space = input;
    jpeg_set_defaults(&c);
    configure(c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Flat 16 x 16 blocks, one for each CMYK value, stored in the given colour
// space (CMYK or YCCK; libjpeg adds Adobe's marker for both).
std::vector<std::uint8_t> CmykJpeg(const std::vector<std::array<std::uint8_t, 4>>& stored, J_COLOR_SPACE space) {
    std::vector<std::uint8_t> row(16 * stored.size() * 4);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = stored[i / 64][i % 4];
    return CompressRows(static_cast<JDIMENSION>(16 * stored.size()), 16, 4, JCS_CMYK, row, [&](jpeg_compress_struct& c) {
        jpeg_set_colorspace(&c, space);
        jpeg_set_quality(&c, 100, TRUE);
    });
}

}  // namespace

class JpegTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool("cjpeg") || !HaveTool("djpeg")) GTEST_SKIP() << "libjpeg-turbo-progs is not installed";
    }
    TTempDir dir;
};

TEST_F(JpegTools, EncodingIsByteIdenticalToCjpegQuality85BaselineFloat) {
    const std::pair<int, int> sizes[] = {{67, 43}, {16, 16}, {1, 1}, {227, 149}};
    for (auto [w, h] : sizes) {
        TBitmap picture = TestPicture(w, h, static_cast<unsigned>(w * h));
        WriteBytes(dir / "in.bmp", EncodeBmp(picture));  // resolution fields are zero
        RunTool("cjpeg -quality 85 -baseline -dct float -outfile '" + dir / "ref.jpg" + "' '" + dir / "in.bmp" + "'");
        std::vector<std::uint8_t> ours = EncodeJpeg(picture, 85);
        EXPECT_EQ(ours, ReadBytes(dir / "ref.jpg")) << w << " x " << h;
    }
}

TEST_F(JpegTools, DecodingMatchesDjpegFloatPixelForPixel) {
    WriteBytes(dir / "in.bmp", EncodeBmp(TestPicture(93, 61, 7)));
    struct TCase {
        const char* name;
        const char* cjpegOptions;
        const char* djpegOptions;
    };
    const TCase cases[] = {
        {"baseline 4:2:0", "-quality 75", "-dct float"},
        {"4:4:4, integer DCT", "-quality 90 -sample 1x1 -dct int", "-dct float"},
        {"progressive", "-quality 80 -progressive", "-dct float"},
        {"restart markers", "-quality 80 -restart 1", "-dct float"},
        {"grey-scale", "-grayscale", "-dct float -colors 236 -onepass -dither fs"},
    };
    for (const TCase& c : cases) {
        RunTool(std::string("cjpeg ") + c.cjpegOptions + " -outfile '" + dir / "t.jpg" + "' '" + dir / "in.bmp" + "'");
        RunTool(std::string("djpeg ") + c.djpegOptions + " -bmp -outfile '" + dir / "ref.bmp" + "' '" + dir / "t.jpg" + "'");
        TBitmap ours = DecodeJpeg(ReadBytes(dir / "t.jpg"));
        TBitmap ref = DecodeBmp(ReadBytes(dir / "ref.bmp"));  // djpeg's grey output is 8-bit paletted
        EXPECT_EQ(MaxDifference(ours, ref), 0) << c.name;
    }
    // The grey picture has three equal channels and really is dithered
    // (more than a handful of the 236 levels in use).
    TBitmap grey = DecodeJpeg(ReadBytes(dir / "t.jpg"));
    std::array<bool, 256> used{};
    for (int y = 0; y < grey.Height(); ++y)
        for (int x = 0; x < grey.Width(); ++x) {
            const std::uint8_t* p = grey.ScanLine(y) + 3 * x;
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
            used[p[0]] = true;
        }
    EXPECT_GT(std::count(used.begin(), used.end(), true), 50);
}

TEST(DecodeJpeg, CmykAndYcckBecomeRgb) {
    struct TColour {
        const char* name;
        std::array<int, 4> ink;  // C, M, Y, K in 0..255
        std::array<int, 3> rgb;
    };
    const TColour colours[] = {
        {"paper", {0, 0, 0, 0}, {255, 255, 255}},     {"black", {0, 0, 0, 255}, {0, 0, 0}},
        {"cyan", {255, 0, 0, 0}, {0, 255, 255}},      {"red", {0, 255, 255, 0}, {255, 0, 0}},
        {"half black", {0, 0, 0, 128}, {127, 127, 127}}, {"green", {255, 0, 255, 0}, {0, 255, 0}},
    };
    // Adobe's files store 255 - ink; libjpeg writes Adobe's marker for both.
    std::vector<std::array<std::uint8_t, 4>> stored;
    for (const TColour& c : colours) {
        std::array<std::uint8_t, 4> s;
        for (int i = 0; i < 4; ++i) s[i] = static_cast<std::uint8_t>(255 - c.ink[i]);
        stored.push_back(s);
    }
    for (J_COLOR_SPACE space : {JCS_CMYK, JCS_YCCK}) {
        TBitmap b = DecodeJpeg(CmykJpeg(stored, space));
        ASSERT_EQ(b.Width(), static_cast<int>(16 * stored.size()));
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const std::uint8_t* p = b.ScanLine(8) + 3 * (16 * i + 8);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(p[2 - ch], colours[i].rgb[ch], 3) << colours[i].name << (space == JCS_YCCK ? " YCCK" : " CMYK");
        }
    }

    // Without Adobe's marker the values are ink as stored: paper becomes
    // full ink of every colour, black.
    std::vector<std::uint8_t> plain = CmykJpeg({{255, 255, 255, 255}, {0, 0, 0, 0}}, JCS_CMYK);
    std::size_t app14 = FindMarker(plain, 0xEE);
    ASSERT_NE(app14, std::string::npos);
    plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(app14),
                plain.begin() + static_cast<std::ptrdiff_t>(app14 + 2 + (plain[app14 + 2] << 8 | plain[app14 + 3])));
    TBitmap b = DecodeJpeg(plain);
    EXPECT_LE(b.ScanLine(8)[3 * 8], 3);
    EXPECT_GE(b.ScanLine(8)[3 * 24], 252);
}

TEST(DecodeJpeg, DataEndingEarlyOrDamagedStillOpens) {
    TBitmap picture = TestPicture(64, 64, 3);
    std::vector<std::uint8_t> file = EncodeJpeg(picture, 85);
    TBitmap full = DecodeJpeg(file);

    std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * 6 / 10));
    TBitmap partial = DecodeJpeg(cut);
    ASSERT_EQ(partial.Width(), 64);
    ASSERT_EQ(partial.Height(), 64);
    // The first row of 16 x 16 blocks was complete in the cut file, and
    // libjpeg's context smoothing only reaches into the next one.
    for (int y = 0; y < 8; ++y) EXPECT_EQ(std::memcmp(partial.ScanLine(y), full.ScanLine(y), 64 * 3), 0) << y;
    EXPECT_FALSE(partial.SamePixels(full));

    std::vector<std::uint8_t> damaged = file;
    std::size_t sos = FindMarker(damaged, 0xDA);
    for (std::size_t i = sos + 40; i < damaged.size() - 10; i += 97) damaged[i] = static_cast<std::uint8_t>(damaged[i] ^ 0x5A);
    TBitmap garbled = DecodeJpeg(damaged);
    EXPECT_EQ(garbled.Width(), 64);
    EXPECT_EQ(garbled.Height(), 64);
}

TEST(DecodeJpeg, LibjpegErrorsGiveTheirMessageNumber) {
    const std::vector<std::uint8_t> good = EncodeJpeg(TestPicture(24, 24), 85);
    const std::size_t sof = FindMarker(good, 0xC0);
    ASSERT_NE(sof, std::string::npos);

    std::vector<std::uint8_t> twelveBit = good, lossless = good;
    twelveBit[sof + 4] = 12;  // sample precision
    lossless[sof + 1] = 0xC3;
    const std::vector<std::uint8_t> notJpeg = {'h', 'e', 'l', 'l', 'o', ' ', 'j', 'p', 'e', 'g'};
    const std::vector<std::uint8_t> onlyMarkers = {0xFF, 0xD8, 0xFF, 0xD9};

    EXPECT_EQ(MessageOf({}), JpegErrorMessage(JERR_INPUT_EMPTY));
    EXPECT_EQ(MessageOf(notJpeg), JpegErrorMessage(JERR_NO_SOI));
    EXPECT_EQ(MessageOf(onlyMarkers), JpegErrorMessage(JERR_NO_IMAGE));
    EXPECT_EQ(MessageOf(twelveBit), JpegErrorMessage(JERR_BAD_PRECISION));
    EXPECT_EQ(MessageOf(lossless), JpegErrorMessage(JERR_SOF_UNSUPPORTED));
    EXPECT_EQ(JpegErrorMessage(JERR_NO_SOI), "JPEG 错误 #" + std::to_string(JERR_NO_SOI));
}

TEST(DecodeJpeg, HugeHeaderIsRefusedBeforeAllocating) {
    std::vector<std::uint8_t> file = EncodeJpeg(TestPicture(16, 16), 85);
    const std::size_t sof = FindMarker(file, 0xC0);
    for (std::size_t at : {sof + 5, sof + 7}) {  // height, width: 60000
        file[at] = 60000 >> 8;
        file[at + 1] = 60000 & 0xFF;
    }
    const long before = PeakRssMb();
    EXPECT_NE(MessageOf(file).find("60000 × 60000"), std::string::npos) << MessageOf(file);
    // 400 megapixels is within the limit, but not from a file of a few
    // hundred bytes, which libjpeg would pad out to 1.2 GB of grey.
    for (std::size_t at : {sof + 5, sof + 7}) {
        file[at] = 20000 >> 8;
        file[at + 1] = 20000 & 0xFF;
    }
    EXPECT_NE(MessageOf(file).find("20000 × 20000"), std::string::npos) << MessageOf(file);
    EXPECT_LT(PeakRssMb() - before, 100);
}

TEST(DecodeJpeg, EndlessScansAreCutOff) {
    // Repeating a progressive file's last scan is a bogus progression that
    // libjpeg only warns about; thousands of them would take minutes.
    const std::vector<std::uint8_t> file =
        CompressRows(16, 16, 3, JCS_RGB, std::vector<std::uint8_t>(48, 128), [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); });

    std::size_t lastScan = 0;
    for (std::size_t at = FindMarker(file, 0xDA); at != std::string::npos; at = FindMarker(file, 0xDA, at + 2)) lastScan = at;
    const std::vector<std::uint8_t> scan(file.begin() + static_cast<std::ptrdiff_t>(lastScan), file.end() - 2);
    auto withRepeats = [&](int n) {
        std::vector<std::uint8_t> f(file.begin(), file.end() - 2);
        for (int i = 0; i < n; ++i) f.insert(f.end(), scan.begin(), scan.end());
        f.push_back(0xFF), f.push_back(0xD9);
        return f;
    };
    EXPECT_EQ(DecodeJpeg(withRepeats(20)).Width(), 16);
    EXPECT_NE(MessageOf(withRepeats(1000)).find("扫描"), std::string::npos) << MessageOf(withRepeats(1000));
}

TEST(DecodeJpeg, OrientationTagIsNotApplied) {
    std::vector<std::uint8_t> file = EncodeJpeg(TestPicture(40, 24), 85);
    // APP1 Exif with a little-endian TIFF holding Orientation = 6 (turn 90).
    const std::vector<std::uint8_t> app1 = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                                            1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> tagged = file;
    tagged.insert(tagged.begin() + 2, app1.begin(), app1.end());
    TBitmap plain = DecodeJpeg(file), turned = DecodeJpeg(tagged);
    EXPECT_EQ(turned.Width(), 40);
    EXPECT_TRUE(turned.SamePixels(plain));
}
