#include "../core/CodecTestSupport.h"
#include "../core/PhotoTestSupport.h"
#include "CliRunner.h"

#include "BmpCodec.h"
#include "ImageFile.h"
#include "JpegCodec.h"
#include "Adjust.h"
#include "Sharpen.h"
#include "PhotoFile.h"
#include "SkinSmooth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

using namespace codectest;
using namespace clitest;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        picture = TestPicture(45, 30, 11);
        jpegBytes = EncodeJpeg(picture, 85);
        WriteBytes(dir / "a.jpg", jpegBytes);
        WriteBytes(dir / "b.bmp", EncodeBmp(picture));
        WriteBytes(dir / "broken.bmp", jpegBytes);  // JPEG data under a BMP name
        WriteBytes(dir / "d.png", jpegBytes);
        fs::create_directory(dir.Path() / "out");
    }
    TTempDir dir;
    TBitmap picture;
    std::vector<std::uint8_t> jpegBytes;
};

}  // namespace

TEST_F(Cli, HelpAndVersion) {
    TCliRun help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: velumio-cli [OPERATION...] INPUT -o OUTPUT\n", 0), 0u) << help.out;
    for (const char* mention : {"-d OUTDIR", "--format jpg|bmp", "--version", "Exit status"})
        EXPECT_NE(help.out.find(mention), std::string::npos) << mention;
    EXPECT_EQ(help.err, "");

    TCliRun version = RunCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("velumio-cli [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
}

TEST_F(Cli, UsageErrorsExitWith2AndWriteNothing) {
    const std::string a = dir / "a.jpg", b = dir / "b.bmp", out = dir / "out";
    fs::create_directory(dir.Path() / "other");
    WriteBytes(dir / "other/a.jpg", jpegBytes);
    const std::vector<std::vector<std::string>> cases = {
        {},
        {a},
        {a, "-o"},
        {a, "-o", out + "/x.png"},
        {a, "-o", out + "/noextension"},
        {a, b, "-o", out + "/x.bmp"},
        {a, "-o", out + "/x.bmp", "-d", out},
        {a, "-o", out + "/x.bmp", "-o", out + "/y.bmp"},
        {a, "-o", out + "/x.bmp", "--format", "jpg"},
        {a, "-d", out, "--format", "png"},
        {a, "-d", out, "--format=jpeg"},
        {a, dir / "other/a.jpg", "-d", out},  // both would be out/a.jpg
        {a, a, "-d", out, "--format", "bmp"},
        {"--smooth=3", a, "-o", out + "/x.bmp"},  // smoothing has no settings
        {"--sharpen=0", a, "-o", out + "/x.bmp"},
        {"--sharpen=-1", a, "-o", out + "/x.bmp"},
        {"--sharpen=1001", a, "-o", out + "/x.bmp"},
        {"--sharpen=99999999999999999999", a, "-o", out + "/x.bmp"},
        {"--sharpen=2x", a, "-o", out + "/x.bmp"},
        {"--sharpen=+2", a, "-o", out + "/x.bmp"},
        {"--sharpen= 2", a, "-o", out + "/x.bmp"},
        {"--sharpen=", a, "-o", out + "/x.bmp"},
        {"--adjust", a, "-o", out + "/x.bmp"},      // three values needed
        {"--adjust=", a, "-o", out + "/x.bmp"},
        {"--adjust=1,2", a, "-o", out + "/x.bmp"},
        {"--adjust=1,2,3,4", a, "-o", out + "/x.bmp"},
        {"--bogus", a, "-o", out + "/x.bmp"},
        {"-x", a, "-o", out + "/x.bmp"},
    };
    for (const auto& args : cases) {
        TCliRun run = RunCli(args);
        std::string shown;
        for (const std::string& s : args) shown += s + " ";
        EXPECT_EQ(run.exitCode, 2) << shown << "\n" << run.err;
        EXPECT_NE(run.err.find("velumio-cli: "), std::string::npos) << shown;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << shown;
        EXPECT_TRUE(dir.Entries().size() == 6 && fs::is_empty(dir.Path() / "out")) << shown;
    }
}

TEST_F(Cli, ConvertsOneFileByTheOutputsExtension) {
    TCliRun toBmp = RunCli({dir / "a.jpg", "-o", dir / "out/a.bmp"});
    EXPECT_EQ(toBmp.exitCode, 0) << toBmp.err;
    EXPECT_EQ(toBmp.err, "");
    EXPECT_EQ(ReadBytes(dir / "out/a.bmp"), EncodeBmp(DecodeJpeg(jpegBytes)));

    TCliRun toJpeg = RunCli({dir / "b.bmp", "-o", dir / "out/B.JPEG"});
    EXPECT_EQ(toJpeg.exitCode, 0) << toJpeg.err;
    EXPECT_EQ(ReadBytes(dir / "out/B.JPEG"), EncodeJpeg(picture, 85));

    // Input and output may be the same file: it is read before it is replaced.
    TCliRun inPlace = RunCli({dir / "b.bmp", "-o", dir / "b.bmp"});
    EXPECT_EQ(inPlace.exitCode, 0) << inPlace.err;
    EXPECT_TRUE(LoadPicture(dir / "b.bmp").SamePixels(picture));
}

TEST_F(Cli, SmoothingAppliesTheFullPipelineInTheGivenOrder) {
    TBitmap once = picture;
    SmoothPipelineLiteral(once);
    TBitmap twice = once;
    SmoothPipelineLiteral(twice);

    TCliRun one = RunCli({"--smooth", dir / "b.bmp", "-o", dir / "out/once.bmp"});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_TRUE(LoadPicture(dir / "out/once.bmp").SamePixels(once));

    TCliRun two = RunCli({"--smooth", "--smooth", dir / "b.bmp", "-o", dir / "out/twice.jpg"});
    EXPECT_EQ(two.exitCode, 0) << two.err;
    EXPECT_EQ(ReadBytes(dir / "out/twice.jpg"), EncodeJpeg(twice, 85));

    TCliRun help = RunCli({"--help"});
    EXPECT_NE(help.out.find("--smooth"), std::string::npos) << help.out;
}

TEST_F(Cli, SharpeningRunsTheGivenPassesInOrderWithOtherOperations) {
    auto sharpened = [](TBitmap b, int passes) {
        for (int i = 0; i < passes; ++i) Sharpen3x3(b);
        return b;
    };
    const std::string in = dir / "b.bmp";
    const std::pair<std::vector<std::string>, TBitmap> cases[] = {
        {{"--sharpen"}, sharpened(picture, 1)},
        {{"--sharpen=3"}, sharpened(picture, 3)},
        {{"--sharpen=2", "--sharpen"}, sharpened(picture, 3)},
    };
    int i = 0;
    for (const auto& [options, want] : cases) {
        const std::string out = dir / ("out/s" + std::to_string(i++) + ".bmp");
        std::vector<std::string> args = options;
        args.insert(args.end(), {in, "-o", out});
        TCliRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(LoadPicture(out).SamePixels(want)) << options.size() << " option(s), case " << i;
    }

    // Operations apply in the order given: sharpening then smoothing is not
    // smoothing then sharpening.
    TBitmap sharpenFirst = sharpened(picture, 1), smoothFirst = picture;
    SmoothPipelineLiteral(sharpenFirst);
    SmoothPipelineLiteral(smoothFirst);
    smoothFirst = sharpened(smoothFirst, 1);
    ASSERT_FALSE(sharpenFirst.SamePixels(smoothFirst));
    TCliRun a = RunCli({"--sharpen", "--smooth", in, "-o", dir / "out/a.bmp"});
    TCliRun b = RunCli({"--smooth", "--sharpen=1", in, "-o", dir / "out/b.bmp"});
    EXPECT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(b.exitCode, 0) << b.err;
    EXPECT_TRUE(LoadPicture(dir / "out/a.bmp").SamePixels(sharpenFirst));
    EXPECT_TRUE(LoadPicture(dir / "out/b.bmp").SamePixels(smoothFirst));

    TCliRun help = RunCli({"--help"});
    EXPECT_NE(help.out.find("--sharpen[=N]"), std::string::npos) << help.out;
}

TEST_F(Cli, AdjustReadsEachValueAsTheDialogsBoxesDo) {
    const struct {
        const char* option;
        int b, c, s;
    } cases[] = {
        {"--adjust=20,-35,60", 20, -35, 60},
        // "500" counts as 100, "5-" and "" as 0, "+7" and "007" as 7.
        {"--adjust=500,5-,+7", 100, 0, 7},
        {"--adjust=,007,-", 0, 7, 0},
    };
    for (const auto& c : cases) {
        TBitmap want = picture;
        AdjustLiteral(want, c.b, c.c, c.s);
        TCliRun run = RunCli({c.option, dir / "b.bmp", "-o", dir / "out/adjusted.bmp"});
        EXPECT_EQ(run.exitCode, 0) << c.option << "\n" << run.err;
        EXPECT_TRUE(LoadPicture(dir / "out/adjusted.bmp").SamePixels(want)) << c.option;
    }
    // All zeros still applies saturation 0, which is not an identity.
    TBitmap dark = picture;
    for (int y = 0; y < dark.Height(); ++y) dark.ScanLine(y)[0] = 0;
    WriteBytes(dir / "dark.bmp", EncodeBmp(dark));
    TCliRun zeros = RunCli({"--adjust=0,0,0", dir / "dark.bmp", "-o", dir / "out/zeros.bmp"});
    EXPECT_EQ(zeros.exitCode, 0) << zeros.err;
    const TBitmap got = LoadPicture(dir / "out/zeros.bmp");
    TBitmap want = dark;
    AdjustLiteral(want, 0, 0, 0);
    EXPECT_TRUE(got.SamePixels(want));
    EXPECT_FALSE(got.SamePixels(dark));

    TCliRun help = RunCli({"--help"});
    EXPECT_NE(help.out.find("--adjust=B,C,S"), std::string::npos) << help.out;
}

TEST_F(Cli, BatchWritesEveryGoodFileAndNamesEveryFailure) {
    // Enough inputs that several workers run at once.
    std::vector<std::string> args;
    for (int i = 0; i < 12; ++i) {
        std::string name = dir / ("p" + std::to_string(i) + ".jpg");
        WriteBytes(name, EncodeJpeg(TestPicture(40 + i, 20 + i, static_cast<unsigned>(i)), 85));
        args.push_back(name);
    }
    for (const char* name : {"a.jpg", "b.bmp", "broken.bmp", "d.png"}) args.push_back(dir / name);
    args.insert(args.end(), {"-d", dir / "out", "--format", "bmp"});

    TCliRun run = RunCli(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("velumio-cli: " + dir / "broken.bmp" + ": 位图图像无效\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("velumio-cli: " + dir / "d.png" + ": 未知图片文件扩展(.png)\n"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << "no progress bar when standard error is not a terminal";

    std::vector<std::string> expected = {"a.bmp", "b.bmp"};
    for (int i = 0; i < 12; ++i) expected.push_back("p" + std::to_string(i) + ".bmp");
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(dir.Path() / "out")) written.push_back(e.path().filename().string());
    EXPECT_EQ(Sorted(written), Sorted(expected));
    for (int i = 0; i < 12; ++i) {
        TBitmap expectedPixels = DecodeJpeg(ReadBytes(dir / ("p" + std::to_string(i) + ".jpg")));
        EXPECT_TRUE(LoadPicture(dir / ("out/p" + std::to_string(i) + ".bmp")).SamePixels(expectedPixels)) << i;
    }
    EXPECT_TRUE(LoadPicture(dir / "out/b.bmp").SamePixels(picture));

    // Without --format every file keeps its name and its format.
    fs::remove_all(dir.Path() / "out");
    fs::create_directory(dir.Path() / "out");
    TCliRun own = RunCli({dir / "a.jpg", dir / "b.bmp", "-d", dir / "out"});
    EXPECT_EQ(own.exitCode, 0) << own.err;
    EXPECT_EQ(ReadBytes(dir / "out/a.jpg"), EncodeJpeg(DecodeJpeg(jpegBytes), 85));
    EXPECT_EQ(ReadBytes(dir / "out/b.bmp"), EncodeBmp(picture));
}

TEST_F(Cli, AFailedFileLeavesItsOutputAsItWas) {
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    WriteBytes(dir / "out/x.bmp", old);
    TCliRun bad = RunCli({dir / "broken.bmp", "-o", dir / "out/x.bmp"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(ReadBytes(dir / "out/x.bmp"), old);

    const std::string nowhere = dir / "missing/x.bmp";
    TCliRun cannot = RunCli({dir / "a.jpg", "-o", nowhere});
    EXPECT_EQ(cannot.exitCode, 1);
    EXPECT_EQ(cannot.err, "velumio-cli: " + dir / "a.jpg" + ": 无法创建文件 " + nowhere + "\n");
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "out"), fs::directory_iterator()), 1)
        << "only the old x.bmp, no temporary file";
}

TEST_F(Cli, ProgressBarOnlyOnATerminalAndForSeveralFiles) {
    TCliLimits terminal;
    terminal.terminalStderr = true;
    TCliRun several = RunCli({dir / "a.jpg", dir / "b.bmp", dir / "broken.bmp", "-d", dir / "out"}, terminal);
    EXPECT_EQ(several.exitCode, 1);
    EXPECT_NE(several.err.find("] 3/3"), std::string::npos) << several.err;
    EXPECT_NE(several.err.find("位图图像无效"), std::string::npos) << several.err;

    TCliRun one = RunCli({dir / "a.jpg", "-o", dir / "out/one.bmp"}, terminal);
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(one.err, "");
}

TEST_F(Cli, InterruptFinishesTheFilesInProgressAndStartsNoMore) {
    // Many large enough inputs (links to one file) that the batch is still
    // running when the first output appears.
    WriteBytes(dir / "big.jpg", EncodeJpeg(TestPicture(1200, 900, 4), 85));
    std::vector<std::string> args;
    const int count = 300;
    for (int i = 0; i < count; ++i) {
        std::string link = dir / ("in" + std::to_string(i) + ".jpg");
        fs::create_symlink(dir / "big.jpg", link);
        args.push_back(link);
    }
    args.insert(args.end(), {"-d", dir / "out", "--format", "bmp"});

    bool signalled = false;
    TCliLimits limits;
    limits.whileRunning = [&](pid_t pid) {
        if (!signalled && !fs::is_empty(dir.Path() / "out")) {
            ::kill(pid, SIGINT);
            signalled = true;
        }
    };
    TCliRun run = RunCli(args, limits);
    ASSERT_TRUE(signalled);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.signal, 0);
    EXPECT_NE(run.err.find("velumio-cli: interrupted: "), std::string::npos) << run.err;

    // What was written is complete; nothing else is there.
    const TBitmap expected = DecodeJpeg(ReadBytes(dir / "big.jpg"));
    int written = 0;
    for (const auto& e : fs::directory_iterator(dir.Path() / "out")) {
        ++written;
        const std::string name = e.path().filename().string();
        ASSERT_EQ(name.rfind("in", 0), 0u) << name;
        EXPECT_TRUE(LoadPicture(e.path().string()).SamePixels(expected)) << name;
    }
    EXPECT_GT(written, 0);
    EXPECT_LT(written, count);
}

namespace {

using namespace phototest;

TEST_F(Cli, PhotosComeOutUprightForEveryOrientation) {
    // One batch, so several files are opened at once.
    std::vector<std::string> args;
    for (const TOrientationCase& c : kOrientationCases) {
        const std::string name = dir / ("o" + std::to_string(c.orientation) + ".jpg");
        WriteBytes(name, EncodeJpeg(QuadrantPicture(64, 32), 85));
        SetExif(name, {{"Exif.Image.Orientation", std::to_string(c.orientation)}});
        args.push_back(name);
    }
    args.insert(args.end(), {"-d", dir / "out", "--format", "bmp"});
    TCliRun run = RunCli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const TOrientationCase& c : kOrientationCases) {
        SCOPED_TRACE("Orientation " + std::to_string(c.orientation));
        const TBitmap out = LoadPicture(dir / ("out/o" + std::to_string(c.orientation) + ".bmp"));
        EXPECT_EQ(out.Width(), c.swaps ? 32 : 64);
        EXPECT_EQ(Quadrants(out), c.upright);
        // The same pixels the GUI's Open gives.
        EXPECT_TRUE(out.SamePixels(OpenPhoto(dir / ("o" + std::to_string(c.orientation) + ".jpg")).bitmap));
    }
}

TEST_F(Cli, JpegToJpegKeepsTheMetadataAndBmpToJpegAddsNone) {
    TJpegMarkers profile;
    profile.icc = FakeIccProfile(3000);
    WriteBytes(dir / "phone.jpg", EncodeJpeg(QuadrantPicture(64, 32), 85, profile));
    SetExif(dir / "phone.jpg", {{"Exif.Image.Orientation", "8"}, {"Exif.Image.Model", "VT-2"}});
    TCliRun run = RunCli({dir / "phone.jpg", "-o", dir / "out/phone.jpg"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadIccWithLibjpeg(dir / "out/phone.jpg"), profile.icc);
    const Exiv2::ExifData exif = ReadExif(dir / "out/phone.jpg");
    EXPECT_EQ(Tag(exif, "Exif.Image.Model"), "VT-2");
    EXPECT_EQ(Tag(exif, "Exif.Image.Orientation"), "1");

    TCliRun fromBmp = RunCli({dir / "b.bmp", "-o", dir / "out/b.jpg"});
    ASSERT_EQ(fromBmp.exitCode, 0) << fromBmp.err;
    EXPECT_EQ(ReadBytes(dir / "out/b.jpg"), EncodeJpeg(picture, 85));
}

}  // namespace
