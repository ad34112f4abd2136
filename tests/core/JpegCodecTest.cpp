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

// Sets the width and height in a baseline or progressive frame header.
void SetJpegSize(std::vector<std::uint8_t>& file, int width, int height) {
    std::size_t sof = FindMarker(file, 0xC0);
    if (sof == std::string::npos) sof = FindMarker(file, 0xC2);
    ASSERT_NE(sof, std::string::npos);
    file[sof + 5] = static_cast<std::uint8_t>(height >> 8), file[sof + 6] = static_cast<std::uint8_t>(height);
    file[sof + 7] = static_cast<std::uint8_t>(width >> 8), file[sof + 8] = static_cast<std::uint8_t>(width);
}

// A valid progressive 16 x 16 colour JPEG (4:4:4) of `scans` scans: one DC
// scan, then one component's single AC coefficient per scan, in three
// successive-approximation steps.
std::vector<std::uint8_t> ManyScanJpeg(int scans) {
    static std::vector<jpeg_scan_info> script;
    script.clear();
    script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int step = 0; step < 3; ++step)
        for (int c = 0; c < 3; ++c)
            for (int k = 1; k < 64; ++k) script.push_back({1, {c, 0, 0, 0}, k, k, step == 0 ? 0 : 3 - step, 2 - step});
    script.resize(static_cast<std::size_t>(scans));
    return CompressRows(16, 16, 3, JCS_RGB, std::vector<std::uint8_t>(48, 100), [](jpeg_compress_struct& c) {
        jpeg_set_quality(&c, 100, TRUE);
        for (int i = 0; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
        c.scan_info = script.data();
        c.num_scans = static_cast<int>(script.size());
    });
}

}  // namespace

// The outputs of libjpeg's own cjpeg and djpeg, committed as fixtures in
// tests/data/jpeg-reference so that these checks run everywhere. With
// VELUMIO_WRITE_JPEG_REFERENCES=1 in the environment (and the tools
// installed) the tests make them again first.
class JpegReference : public ::testing::Test {
protected:
    static std::string Fixture(const std::string& name) {
        return std::string(VELUMIO_SOURCE_DIR) + "/tests/data/jpeg-reference/" + name;
    }
    static bool Regenerate() {
        const char* flag = std::getenv("VELUMIO_WRITE_JPEG_REFERENCES");
        return flag && std::string(flag) == "1";
    }
    TTempDir dir;
};

TEST_F(JpegReference, EncodingIsByteIdenticalToCjpegQuality85BaselineFloat) {
    const std::pair<int, int> sizes[] = {{67, 43}, {16, 16}, {1, 1}, {227, 149}};
    for (auto [w, h] : sizes) {
        const TBitmap picture = TestPicture(w, h, static_cast<unsigned>(w * h));
        const std::string ref = Fixture("cjpeg-q85-baseline-float-" + std::to_string(w) + "x" + std::to_string(h) + ".jpg");
        if (Regenerate()) {
            WriteBytes(dir / "in.bmp", EncodeBmp(picture));  // resolution fields are zero
            RunTool("cjpeg -quality 85 -baseline -dct float -outfile '" + ref + "' '" + dir / "in.bmp" + "'");
        }
        const std::vector<std::uint8_t> expected = ReadBytes(ref);
        ASSERT_FALSE(expected.empty()) << ref;
        EXPECT_EQ(EncodeJpeg(picture, 85), expected) << w << " x " << h;
    }
}

TEST_F(JpegReference, DecodingMatchesDjpegFloatPixelForPixel) {
    struct TCase {
        const char* name;
        const char* cjpegOptions;
        const char* djpegOptions;
    };
    const TCase cases[] = {
        {"baseline", "-quality 75", "-dct float"},
        {"444-int", "-quality 90 -sample 1x1 -dct int", "-dct float"},
        {"progressive", "-quality 80 -progressive", "-dct float"},
        {"restart", "-quality 80 -restart 1", "-dct float"},
        {"grey", "-grayscale", "-dct float -colors 236 -onepass -dither fs"},
    };
    if (Regenerate()) WriteBytes(dir / "in.bmp", EncodeBmp(TestPicture(93, 61, 7)));
    for (const TCase& c : cases) {
        const std::string jpeg = Fixture(std::string("djpeg-") + c.name + ".jpg");
        const std::string ref = Fixture(std::string("djpeg-") + c.name + ".ref.bmp");
        if (Regenerate()) {
            RunTool(std::string("cjpeg ") + c.cjpegOptions + " -outfile '" + jpeg + "' '" + dir / "in.bmp" + "'");
            RunTool(std::string("djpeg ") + c.djpegOptions + " -bmp -outfile '" + ref + "' '" + jpeg + "'");
        }
        TBitmap ours = DecodeJpeg(ReadBytes(jpeg));
        TBitmap expected = DecodeBmp(ReadBytes(ref));  // djpeg's grey output is 8-bit paletted
        ASSERT_EQ(expected.Width(), 93) << ref;
        EXPECT_EQ(MaxDifference(ours, expected), 0) << c.name;
    }
    // The grey picture has three equal channels and really is dithered
    // (more than a handful of the 236 levels in use).
    TBitmap grey = DecodeJpeg(ReadBytes(Fixture("djpeg-grey.jpg")));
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

TEST(DecodeJpeg, CmykConversionRoundsToNearest) {
    // Flat blocks stored as CMYK (no colour transform) at quality 100 come
    // back exactly, so the conversion's rounding shows: each channel is
    // stored ink-complement times stored black-complement / 255, rounded to
    // nearest (truncating would give 156 and 0 for the third and fourth).
    struct TCase {
        std::uint8_t value, black;  // as stored (Adobe: 255 - ink)
        int expected;
    };
    const TCase cases[] = {{255, 255, 255}, {0, 200, 0}, {200, 200, 157}, {1, 128, 1}, {254, 254, 253}, {128, 128, 64}, {100, 77, 30}};
    std::vector<std::array<std::uint8_t, 4>> stored;
    for (const TCase& c : cases) stored.push_back({c.value, c.value, c.value, c.black});
    const TBitmap b = DecodeJpeg(CmykJpeg(stored, JCS_CMYK));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(b.ScanLine(8)[3 * (16 * i + 8) + static_cast<std::size_t>(ch)], cases[i].expected)
                << int(cases[i].value) << " with black " << int(cases[i].black);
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
    SetJpegSize(file, 60000, 60000);
    const long before = PeakRssMb();
    EXPECT_EQ(MessageOf(file), "图像过大 (60000 × 60000)，上限为 500 百万像素");
    EXPECT_LT(PeakRssMb() - before, 100);
}

TEST(DecodeJpeg, FlatArithmeticCodedPictureOfAFewHundredBytesOpens) {
    // A valid file can hold millions of pixels per byte: its length says
    // nothing about whether it is an attack.
    const std::vector<std::uint8_t> file = CompressRows(6000, 4000, 3, JCS_RGB, std::vector<std::uint8_t>(6000 * 3, 255),
                                                        [](jpeg_compress_struct& c) { c.arith_code = TRUE; });
    ASSERT_LT(file.size(), 400u);
    std::vector<std::string> warnings;
    const TBitmap white = DecodeJpeg(file, &warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_EQ(white.Width(), 6000);
    ASSERT_EQ(white.Height(), 4000);
    for (int y : {0, 1999, 3999})
        for (int x : {0, 2999, 5999}) EXPECT_EQ(white.ScanLine(y)[3 * x + 1], 255) << x << "," << y;
}

TEST(DecodeJpeg, BogusProgressionIsAnError) {
    // Repeating a scan is a bogus progression that libjpeg only warns about;
    // hundreds of them over a large picture would take minutes.
    const std::vector<std::uint8_t> file =
        CompressRows(16, 16, 3, JCS_RGB, std::vector<std::uint8_t>(48, 128), [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); });
    std::size_t lastScan = 0;
    for (std::size_t at = FindMarker(file, 0xDA); at != std::string::npos; at = FindMarker(file, 0xDA, at + 2)) lastScan = at;
    std::vector<std::uint8_t> repeated(file.begin(), file.end() - 2);
    repeated.insert(repeated.end(), file.begin() + static_cast<std::ptrdiff_t>(lastScan), file.end());
    EXPECT_EQ(DecodeJpeg(file).Width(), 16);
    try {
        DecodeJpeg(repeated);
        ADD_FAILURE() << "a repeated scan was accepted";
    } catch (const EDetailedError& e) {
        EXPECT_EQ(std::string(e.what()), JpegErrorMessage(JWRN_BOGUS_PROGRESSION));
        EXPECT_EQ(e.Detail(), "Inconsistent progression sequence for component 0 coefficient 1");
    }
}

TEST(DecodeJpeg, WorkBeyondTheBudgetIsRefused) {
    // Hundreds of distinct, valid scans, one coefficient bit each, hold no
    // data for the size the header claims; each still costs a pass over
    // the picture. A real progressive file of the same size opens.
    const int scans = 500;
    std::vector<std::uint8_t> hostile = ManyScanJpeg(scans);
    SetJpegSize(hostile, 4096, 4096);
    const std::int64_t perScan = std::int64_t{4096} * 4096;
    ASSERT_GT(perScan * scans, kJpegWorkBudget) << "the file must exceed the budget";
    const int refusedAt = static_cast<int>(kJpegWorkBudget / perScan) + 1;
    EXPECT_EQ(MessageOf(hostile), "JPEG 文件需要的解码工作量过大 (4096 × 4096 像素，已读到第 " + std::to_string(refusedAt) + " 次扫描)");

    // Under the budget the same kind of file opens (warning that its data
    // ends early).
    std::vector<std::uint8_t> smaller = ManyScanJpeg(scans);
    SetJpegSize(smaller, 512, 512);
    std::vector<std::string> warnings;
    EXPECT_EQ(DecodeJpeg(smaller, &warnings).Width(), 512);
    EXPECT_FALSE(warnings.empty());
}

TEST(DecodeJpeg, EachDistinctWarningIsReportedOnce) {
    std::vector<std::uint8_t> file = EncodeJpeg(TestPicture(64, 64, 3), 85);
    file.resize(file.size() / 2);
    std::vector<std::string> warnings;
    DecodeJpeg(file, &warnings);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Premature end of JPEG file",
                                                  "Corrupt JPEG data: premature end of data segment"}));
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
