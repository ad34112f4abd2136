/*
 * Tests velumio-cli end to end, running it as a child process through RunCli and checking its exit
 * code, its exact standard error text and the bytes or pixels it writes. The Cli fixture gives
 * each test a temporary folder with a 45 x 30 test picture saved as a quality-85 JPEG and as a
 * BMP, the same JPEG bytes under a .bmp and a .png name, and an empty out folder. Expected results
 * come from calling the library's codecs and filters directly. The tests cover help and version,
 * usage errors, conversion, the order of operations, batches, failures, the terminal progress bar,
 * Ctrl-C and photo orientation and metadata.
 */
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

#include <jerror.h>

using namespace codectest;
using namespace clitest;
namespace fs = std::filesystem;

namespace {

// Directory listing order is unspecified, so name lists are sorted before comparing.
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
        // The .png copy is refused by its extension, before its contents matter.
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
    // rfind with position 0 only matches at the start, so the help text must begin with the usage
    // line.
    EXPECT_EQ(help.out.rfind("用法: velumio-cli [操作...] 输入文件 -o 输出文件\n", 0), 0u) << help.out;
    for (const char* mention : {"-d 输出文件夹", "--format 格式", "--version", "退出状态", "130 被 Ctrl-C 中断"})
        EXPECT_NE(help.out.find(mention), std::string::npos) << mention;
    // Help goes entirely to standard output.
    EXPECT_EQ(help.err, "");
    TCliRun shortHelp = RunCli({"-h"});
    EXPECT_EQ(shortHelp.exitCode, 0);
    // -h must print exactly what --help prints.
    EXPECT_EQ(shortHelp.out, help.out);

    TCliRun version = RunCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version line must be three dotted numbers and a newline, with nothing else.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("velumio-cli [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
}

TEST_F(Cli, UsageErrorsExitWith2AndWriteNothing) {
    const std::string a = dir / "a.jpg", b = dir / "b.bmp", out = dir / "out";
    // A second a.jpg in another folder would collide with the first under -d.
    fs::create_directory(dir.Path() / "other");
    WriteBytes(dir / "other/a.jpg", jpegBytes);
    struct TCase {
        std::vector<std::string> args;
        std::string message;  // the line before the hint
    };
    const TCase cases[] = {
        {{}, "没有输入文件"},
        {{a}, "没有指定输出：请给出 -o 输出文件 或 -d 输出文件夹"},
        {{a, "-o"}, "选项 -o 需要一个值"},
        {{a, "-o", out + "/x.png"}, "未知的输出扩展名 \".png\" (请使用 .jpg、.jpeg 或 .bmp)"},
        {{a, "-o", out + "/noextension"}, "输出文件名 " + out + "/noextension 没有扩展名 (请使用 .jpg、.jpeg 或 .bmp)"},
        {{a, b, "-o", out + "/x.bmp"}, "-o 只接受一个输入文件；多个文件请用 -d 输出文件夹"},
        {{a, "-o", out + "/x.bmp", "-d", out}, "-o 与 -d 不能同时使用"},
        {{a, "-o", out + "/x.bmp", "-o", out + "/y.bmp"}, "选项 -o 重复给出"},
        {{a, "-o", out + "/x.bmp", "--format", "jpg"}, "--format 只能与 -d 一起使用；使用 -o 时由输出文件的扩展名决定格式"},
        {{a, "-d", out, "--format", "png"}, "--format 只能是 jpg、jpeg 或 bmp"},
        {{a, "-d", out, "--format=jpg", "--format=bmp"}, "选项 --format 重复给出"},
        {{a, dir / "other/a.jpg", "-d", out}, "两个输入文件都会写到 " + out + "/a.jpg"},
        {{a, a, "-d", out, "--format", "BMP"}, "两个输入文件都会写到 " + out + "/a.bmp"},
        {{"--smooth=3", a, "-o", out + "/x.bmp"}, "--smooth 不接受参数值"},  // smoothing has no settings
        {{"--sharpen=0", a, "-o", out + "/x.bmp"}, "--sharpen=N：N 应为 1 到 1000 之间的锐化次数，而不是 \"0\""},
        {{"--sharpen=-1", a, "-o", out + "/x.bmp"}, "--sharpen=N：N 应为 1 到 1000 之间的锐化次数，而不是 \"-1\""},
        {{"--sharpen=1001", a, "-o", out + "/x.bmp"}, "--sharpen=N：N 应为 1 到 1000 之间的锐化次数，而不是 \"1001\""},
        {{"--sharpen=99999999999999999999", a, "-o", out + "/x.bmp"},
         "--sharpen=N：N 应为 1 到 1000 之间的锐化次数，而不是 \"99999999999999999999\""},
        {{"--sharpen=2x", a, "-o", out + "/x.bmp"}, "--sharpen=N：N 应为 1 到 1000 之间的锐化次数，而不是 \"2x\""},
        {{"--sharpen=+2", a, "-o", out + "/x.bmp"}, "--sharpen=N：N 应为 1 到 1000 之间的锐化次数，而不是 \"+2\""},
        {{"--sharpen= 2", a, "-o", out + "/x.bmp"}, "--sharpen=N：N 应为 1 到 1000 之间的锐化次数，而不是 \" 2\""},
        {{"--sharpen=", a, "-o", out + "/x.bmp"}, "--sharpen= 的等号后需要一个值：--sharpen[=N]"},
        {{"--adjust", a, "-o", out + "/x.bmp"}, "--adjust 需要一个值：--adjust=B,C,S"},  // three values needed
        {{"--adjust=", a, "-o", out + "/x.bmp"}, "--adjust 需要一个值：--adjust=B,C,S"},
        {{"--adjust=1,2", a, "-o", out + "/x.bmp"}, "--adjust 需要三个值：--adjust=亮度,对比度,饱和度"},
        {{"--adjust=1,2,3,4", a, "-o", out + "/x.bmp"}, "--adjust 需要三个值：--adjust=亮度,对比度,饱和度"},
        {{"--bogus", a, "-o", out + "/x.bmp"}, "未知选项 --bogus"},
        {{"-x", a, "-o", out + "/x.bmp"}, "未知选项 -x"},
        {{"-o", out + "/x.bmp", "--", "-o", a}, "-o 只接受一个输入文件；多个文件请用 -d 输出文件夹"},  // after --, -o is a file
    };
    // Each case runs alone; shown joins its arguments to identify a failing case.
    for (const TCase& c : cases) {
        TCliRun run = RunCli(c.args);
        std::string shown;
        for (const std::string& s : c.args) shown += s + " ";
        EXPECT_EQ(run.exitCode, 2) << shown << "\n" << run.err;
        // A usage error is exactly two lines on standard error: the message, then the hint that
        // points at --help.
        EXPECT_EQ(run.err, "velumio-cli: " + c.message + "\n运行 'velumio-cli --help' 查看用法。\n") << shown;
        // Six entries are a.jpg, b.bmp, broken.bmp, d.png, out and other. Any extra entry, or
        // anything in out, would mean that a refused run wrote something.
        EXPECT_TRUE(dir.Entries().size() == 6 && fs::is_empty(dir.Path() / "out")) << shown;
    }
}

TEST_F(Cli, DoubleDashEndsTheOptions) {
    // A file whose name looks like an option, given after "--".
    WriteBytes(dir / "--smooth.jpg", jpegBytes);
    TCliLimits here;
    here.workingDir = dir.Path().string();
    // The working folder is set so that the relative output and input names resolve inside the
    // test folder.
    TCliRun run = RunCli({"-o", "out/plain.bmp", "--", "--smooth.jpg"}, here);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The result equals the plain decoded JPEG, so the name after -- was read as a file and no
    // smoothing ran.
    EXPECT_TRUE(LoadPicture(dir / "out/plain.bmp").SamePixels(DecodeJpeg(jpegBytes))) << "read as a file, not smoothed";

    // Without --, the same name is taken as an unknown option and the run ends as a usage error.
    TCliRun without = RunCli({"-o", "out/smooth.bmp", "--smooth.jpg"}, here);
    EXPECT_EQ(without.exitCode, 2);
    EXPECT_EQ(without.err, "velumio-cli: 未知选项 --smooth.jpg\n运行 'velumio-cli --help' 查看用法。\n");
}

TEST_F(Cli, ConvertsOneFileByTheOutputsExtension) {
    TCliRun toBmp = RunCli({dir / "a.jpg", "-o", dir / "out/a.bmp"});
    EXPECT_EQ(toBmp.exitCode, 0) << toBmp.err;
    EXPECT_EQ(toBmp.err, "");
    // JPEG to BMP is a decode followed by EncodeBmp of the decoded pixels, byte for byte.
    EXPECT_EQ(ReadBytes(dir / "out/a.bmp"), EncodeBmp(DecodeJpeg(jpegBytes)));

    // An upper-case .JPEG extension still picks the JPEG format.
    TCliRun toJpeg = RunCli({dir / "b.bmp", "-o", dir / "out/B.JPEG"});
    EXPECT_EQ(toJpeg.exitCode, 0) << toJpeg.err;
    // Output is byte-identical to EncodeJpeg at quality 85, the same quality the fixture used.
    EXPECT_EQ(ReadBytes(dir / "out/B.JPEG"), EncodeJpeg(picture, 85));

    // Input and output may be the same file: it is read before it is replaced.
    TCliRun inPlace = RunCli({dir / "b.bmp", "-o", dir / "b.bmp"});
    EXPECT_EQ(inPlace.exitCode, 0) << inPlace.err;
    // Writing over the input still yields the original pixels.
    EXPECT_TRUE(LoadPicture(dir / "b.bmp").SamePixels(picture));
}

TEST_F(Cli, SmoothingAppliesTheFullPipelineInTheGivenOrder) {
    // The reference applies the whole pipeline once and then again on that result.
    TBitmap once = picture;
    SmoothPipelineLiteral(once);
    TBitmap twice = once;
    SmoothPipelineLiteral(twice);

    TCliRun one = RunCli({"--smooth", dir / "b.bmp", "-o", dir / "out/once.bmp"});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_TRUE(LoadPicture(dir / "out/once.bmp").SamePixels(once));

    TCliRun two = RunCli({"--smooth", "--smooth", dir / "b.bmp", "-o", dir / "out/twice.jpg"});
    EXPECT_EQ(two.exitCode, 0) << two.err;
    // The twice-smoothed output is compared as JPEG bytes, which requires the same pixels and the
    // same quality 85 encoding.
    EXPECT_EQ(ReadBytes(dir / "out/twice.jpg"), EncodeJpeg(twice, 85));

    TCliRun help = RunCli({"--help"});
    EXPECT_NE(help.out.find("--smooth"), std::string::npos) << help.out;
}

TEST_F(Cli, SharpeningRunsTheGivenPassesInOrderWithOtherOperations) {
    // Takes the bitmap by value, so each call sharpens its own copy of the picture.
    auto sharpened = [](TBitmap b, int passes) {
        for (int i = 0; i < passes; ++i) Sharpen3x3(b);
        return b;
    };
    const std::string in = dir / "b.bmp";
    // A bare --sharpen is one pass, and counts from several options add up, so 2 and then 1 make
    // 3.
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
        // i has already been incremented, so the case number shown starts at 1.
        EXPECT_TRUE(LoadPicture(out).SamePixels(want)) << options.size() << " option(s), case " << i;
    }

    // Operations apply in the order given: sharpening then smoothing is not
    // smoothing then sharpening.
    TBitmap sharpenFirst = sharpened(picture, 1), smoothFirst = picture;
    SmoothPipelineLiteral(sharpenFirst);
    SmoothPipelineLiteral(smoothFirst);
    smoothFirst = sharpened(smoothFirst, 1);
    // The order test means something only if the two orders really give different pixels.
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
    // Zeroing the first byte of every row makes the picture differ from what saturation 0 leaves,
    // so the output must change.
    for (int y = 0; y < dark.Height(); ++y) dark.ScanLine(y)[0] = 0;
    WriteBytes(dir / "dark.bmp", EncodeBmp(dark));
    TCliRun zeros = RunCli({"--adjust=0,0,0", dir / "dark.bmp", "-o", dir / "out/zeros.bmp"});
    EXPECT_EQ(zeros.exitCode, 0) << zeros.err;
    const TBitmap got = LoadPicture(dir / "out/zeros.bmp");
    TBitmap want = dark;
    AdjustLiteral(want, 0, 0, 0);
    EXPECT_TRUE(got.SamePixels(want));
    // The all-zero adjustment must change the pixels, so it is applied and not skipped.
    EXPECT_FALSE(got.SamePixels(dark));

    TCliRun help = RunCli({"--help"});
    EXPECT_NE(help.out.find("--adjust=B,C,S"), std::string::npos) << help.out;
}

TEST_F(Cli, BatchWritesEveryGoodFileAndNamesEveryFailure) {
    // Enough inputs that several workers run at once.
    std::vector<std::string> args;
    // Twelve JPEGs with their own sizes and seeds, so every output has distinct expected pixels.
    for (int i = 0; i < 12; ++i) {
        std::string name = dir / ("p" + std::to_string(i) + ".jpg");
        WriteBytes(name, EncodeJpeg(TestPicture(40 + i, 20 + i, static_cast<unsigned>(i)), 85));
        args.push_back(name);
    }
    for (const char* name : {"a.jpg", "b.bmp", "broken.bmp", "d.png"}) args.push_back(dir / name);
    args.insert(args.end(), {"-d", dir / "out", "--format", "bmp"});

    TCliRun run = RunCli(args);
    // Two of the sixteen inputs fail: broken.bmp by its contents and d.png by its extension. Any
    // failure makes the exit code 1, while the rest are still written.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("velumio-cli: " + dir / "broken.bmp" + ": 位图图像无效\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("velumio-cli: " + dir / "d.png" + ": 未知图片文件扩展(.png)\n"), std::string::npos) << run.err;
    // Exactly two lines on standard error means one per failed file and nothing for the files that
    // succeeded.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << "no progress bar when standard error is not a terminal";

    std::vector<std::string> expected = {"a.bmp", "b.bmp"};
    for (int i = 0; i < 12; ++i) expected.push_back("p" + std::to_string(i) + ".bmp");
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(dir.Path() / "out")) written.push_back(e.path().filename().string());
    EXPECT_EQ(Sorted(written), Sorted(expected));
    for (int i = 0; i < 12; ++i) {
        // The expected pixels come from decoding each input JPEG, since writing them to BMP loses
        // nothing.
        TBitmap expectedPixels = DecodeJpeg(ReadBytes(dir / ("p" + std::to_string(i) + ".jpg")));
        EXPECT_TRUE(LoadPicture(dir / ("out/p" + std::to_string(i) + ".bmp")).SamePixels(expectedPixels)) << i;
    }
    EXPECT_TRUE(LoadPicture(dir / "out/b.bmp").SamePixels(picture));

    // Without --format every file keeps its name and its format.
    fs::remove_all(dir.Path() / "out");
    fs::create_directory(dir.Path() / "out");
    // Without --format, a.jpg is decoded and re-encoded at quality 85 rather than copied, and
    // b.bmp is written back as the same BMP bytes.
    TCliRun own = RunCli({dir / "a.jpg", dir / "b.bmp", "-d", dir / "out"});
    EXPECT_EQ(own.exitCode, 0) << own.err;
    EXPECT_EQ(ReadBytes(dir / "out/a.jpg"), EncodeJpeg(DecodeJpeg(jpegBytes), 85));
    EXPECT_EQ(ReadBytes(dir / "out/b.bmp"), EncodeBmp(picture));
}

TEST_F(Cli, AFailedFileLeavesItsOutputAsItWas) {
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    WriteBytes(dir / "out/x.bmp", old);
    // The failed read must leave the existing x.bmp with its old three bytes.
    TCliRun bad = RunCli({dir / "broken.bmp", "-o", dir / "out/x.bmp"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(ReadBytes(dir / "out/x.bmp"), old);

    const std::string nowhere = dir / "missing/x.bmp";
    // With -o a missing parent folder is not created, unlike the folder given to -d. The failure
    // names the file and the system's reason.
    TCliRun cannot = RunCli({dir / "a.jpg", "-o", nowhere});
    EXPECT_EQ(cannot.exitCode, 1);
    EXPECT_EQ(cannot.err, "velumio-cli: " + dir / "a.jpg" + ": 无法创建文件 " + nowhere + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));
    // The old x.bmp is the only entry, so no temporary file was left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "out"), fs::directory_iterator()), 1)
        << "only the old x.bmp, no temporary file";
}

TEST_F(Cli, EachFailureSaysWhy) {
    // Cut in the middle of the picture's data.
    std::vector<std::uint8_t> truncated = jpegBytes;
    const std::uint8_t sos[] = {0xFF, 0xDA};
    // Finds the first 0xFF 0xDA marker, where the scan data starts, and cuts halfway between it
    // and the end. For a marker at 600 in 2000 bytes, 1300 bytes are kept.
    const std::size_t data = static_cast<std::size_t>(std::search(jpegBytes.begin(), jpegBytes.end(), sos, sos + 2) - jpegBytes.begin());
    truncated.resize((data + jpegBytes.size()) / 2);
    WriteBytes(dir / "truncated.jpg", truncated);
    WriteBytes(dir / "notjpeg.jpg", EncodeBmp(picture));
    fs::create_directory(dir.Path() / "folder.jpg");
    struct TCase {
        std::string input;
        int exitCode;
        std::string err;  // after "velumio-cli: INPUT: "
    };
    // Each error text follows the input name. Missing files and folders give the system's reason,
    // BMP bytes under a .jpg name give the JPEG library's message with the first two bytes, and
    // the truncated file succeeds with two warning lines.
    const TCase cases[] = {
        {dir / "missing.jpg", 1, "无法打开文件 " + dir / "missing.jpg" + ": No such file or directory"},
        {dir / "folder.jpg", 1, "无法打开文件 " + dir / "folder.jpg" + ": Is a directory"},
        {dir / "notjpeg.jpg", 1, JpegErrorMessage(JERR_NO_SOI) + ": Not a JPEG file: starts with 0x42 0x4d"},
        {dir / "broken.bmp", 1, "位图图像无效"},
        // Opens as in the GUI, with what libjpeg filled in, and says so.
        {dir / "truncated.jpg", 0,
         "警告: Premature end of JPEG file\nvelumio-cli: " + dir / "truncated.jpg" +
             ": 警告: Corrupt JPEG data: premature end of data segment"},
    };
    for (const TCase& c : cases) {
        TCliRun run = RunCli({c.input, "-o", dir / "out/x.bmp"});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.input;
        EXPECT_EQ(run.err, "velumio-cli: " + c.input + ": " + c.err + "\n");
    }
    // The earlier cases failed without writing, so x.bmp holds the truncated file's output, which
    // must equal what DecodeJpeg makes of the same bytes.
    EXPECT_TRUE(LoadPicture(dir / "out/x.bmp").SamePixels(DecodeJpeg(truncated)));
}

TEST_F(Cli, OutputFolderAndFormatAreTakenAsUsersWriteThem) {
    // A missing folder is made; the format's case does not matter and
    // "jpeg" names the extension written.
    const std::string made = dir / "new/folder";
    // The nested output folder does not exist yet, and the format is given in upper case.
    TCliRun run = RunCli({dir / "a.jpg", dir / "b.bmp", "-d", made, "--format", "JPEG"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The extension written is the format in lower case, so JPEG gives .jpeg.
    EXPECT_EQ(ReadBytes(made + "/b.jpeg"), EncodeJpeg(picture, 85));
    EXPECT_EQ(ReadBytes(made + "/a.jpeg"), EncodeJpeg(DecodeJpeg(jpegBytes), 85));

    TCliRun bmp = RunCli({dir / "a.jpg", "-d", made, "--format=Bmp"});
    EXPECT_EQ(bmp.exitCode, 0) << bmp.err;
    EXPECT_TRUE(LoadPicture(made + "/a.bmp").SamePixels(DecodeJpeg(jpegBytes)));

    WriteBytes(dir / "plainfile", {1});
    // A plain file stands where a parent folder should be, so the folder cannot be made. The error
    // names the folder and no input.
    TCliRun blocked = RunCli({dir / "a.jpg", "-d", dir / "plainfile/sub"});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_EQ(blocked.err, "velumio-cli: 无法创建文件夹 " + dir / "plainfile/sub" + ": Not a directory\n");
}

TEST_F(Cli, ProgressBarOnlyOnATerminalAndForSeveralFiles) {
    TCliLimits terminal;
    terminal.terminalStderr = true;
    TCliRun several = RunCli({dir / "a.jpg", dir / "b.bmp", dir / "broken.bmp", "-d", dir / "out"}, terminal);
    EXPECT_EQ(several.exitCode, 1);
    // The counter reaches 3/3 even though one of the three files fails, and that failure is still
    // reported beside the bar.
    EXPECT_NE(several.err.find("] 3/3"), std::string::npos) << several.err;
    EXPECT_NE(several.err.find("位图图像无效"), std::string::npos) << several.err;

    TCliRun one = RunCli({dir / "a.jpg", "-o", dir / "out/one.bmp"}, terminal);
    EXPECT_EQ(one.exitCode, 0);
    // A single file on a terminal writes nothing at all to standard error.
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
    // Sends one SIGINT as soon as the first output appears, then does nothing more.
    limits.whileRunning = [&](pid_t pid) {
        if (!signalled && !fs::is_empty(dir.Path() / "out")) {
            ::kill(pid, SIGINT);
            signalled = true;
        }
    };
    TCliRun run = RunCli(args, limits);
    ASSERT_TRUE(signalled);
    EXPECT_EQ(run.exitCode, 130) << run.err;
    // Exit code 130 with no signal means that the program caught the interrupt and exited by
    // itself.
    EXPECT_EQ(run.signal, 0);
    // After a leading newline come the notice that work in progress will finish, and then the
    // count of files not processed.
    EXPECT_TRUE(std::regex_match(run.err, std::regex("\nvelumio-cli: 已中断：正在完成进行中的文件，不再开始新的文件；再按一次 Ctrl-C 立即停止\n"
                                                     "velumio-cli: 已中断：[0-9]+ 个文件未处理\n")))
        << run.err;

    // What was written is complete; nothing else is there.
    const TBitmap expected = DecodeJpeg(ReadBytes(dir / "big.jpg"));
    int written = 0;
    for (const auto& e : fs::directory_iterator(dir.Path() / "out")) {
        ++written;
        const std::string name = e.path().filename().string();
        // Every entry must be a finished output named after an input, not a temporary file.
        ASSERT_EQ(name.rfind("in", 0), 0u) << name;
        EXPECT_TRUE(LoadPicture(e.path().string()).SamePixels(expected)) << name;
    }
    EXPECT_GT(written, 0);
    // Some files were written and not all of them, so the batch really stopped early.
    EXPECT_LT(written, count);
}

TEST_F(Cli, SecondInterruptStopsAtOnceAndRemovesTheTemporaryFiles) {
    // Outputs large enough that a save is in progress when a temporary file
    // is seen; both signals are sent then.
    WriteBytes(dir / "big.bmp", EncodeBmp(TestPicture(3000, 2000, 4)));
    std::vector<std::string> args;
    for (int i = 0; i < 40; ++i) {
        std::string link = dir / ("in" + std::to_string(i) + ".bmp");
        fs::create_symlink(dir / "big.bmp", link);
        args.push_back(link);
    }
    args.insert(args.end(), {"-d", dir / "out"});
    bool signalled = false;
    TCliLimits limits;
    limits.whileRunning = [&](pid_t pid) {
        if (signalled) return;
        // A name starting with a dot is taken as a save in progress. Two SIGINTs 1 ms apart are
        // sent while it is there.
        for (const auto& e : fs::directory_iterator(dir.Path() / "out"))
            if (e.path().filename().string().front() == '.') {
                ::kill(pid, SIGINT);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ::kill(pid, SIGINT);
                signalled = true;
                return;
            }
    };
    TCliRun run = RunCli(args, limits);
    ASSERT_TRUE(signalled);
    EXPECT_EQ(run.exitCode, 130) << run.err;
    for (const auto& e : fs::directory_iterator(dir.Path() / "out")) {
        const std::string name = e.path().filename().string();
        // No dot-named temporary file may be left after the second interrupt.
        EXPECT_NE(name.front(), '.') << "temporary file left: " << name;
        // Outputs written without --format must equal the input BMP byte for byte, so anything
        // left is complete.
        EXPECT_EQ(ReadBytes(e.path().string()), ReadBytes(dir / "big.bmp")) << "only complete outputs: " << name;
    }
}

namespace {

using namespace phototest;

TEST_F(Cli, PhotosComeOutUprightForEveryOrientation) {
    // One batch, so several files are opened at once.
    std::vector<std::string> args;
    // All orientation cases go into one batch, so several of them are opened at the same time.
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
        // A case that swaps sides turns the 64 x 32 picture into 32 wide.
        EXPECT_EQ(out.Width(), c.swaps ? 32 : 64);
        EXPECT_EQ(Quadrants(out), c.upright);
        // The same pixels the GUI's Open gives.
        EXPECT_TRUE(out.SamePixels(OpenPhoto(dir / ("o" + std::to_string(c.orientation) + ".jpg")).bitmap));
    }
}

TEST_F(Cli, JpegToJpegKeepsTheMetadataAndBmpToJpegAddsNone) {
    TJpegMarkers profile;
    // A 3000-byte ICC profile is embedded in the input JPEG, and its orientation is set to 8.
    profile.icc = FakeIccProfile(3000);
    WriteBytes(dir / "phone.jpg", EncodeJpeg(QuadrantPicture(64, 32), 85, profile));
    SetExif(dir / "phone.jpg", {{"Exif.Image.Orientation", "8"}, {"Exif.Image.Model", "VT-2"}});
    TCliRun run = RunCli({dir / "phone.jpg", "-o", dir / "out/phone.jpg"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadIccWithLibjpeg(dir / "out/phone.jpg"), profile.icc);
    const Exiv2::ExifData exif = ReadExif(dir / "out/phone.jpg");
    EXPECT_EQ(Tag(exif, "Exif.Image.Model"), "VT-2");
    // The model and the ICC profile are carried over, while the orientation becomes 1 because the
    // pixels are written upright.
    EXPECT_EQ(Tag(exif, "Exif.Image.Orientation"), "1");

    TCliRun fromBmp = RunCli({dir / "b.bmp", "-o", dir / "out/b.jpg"});
    ASSERT_EQ(fromBmp.exitCode, 0) << fromBmp.err;
    // From a BMP the output is exactly EncodeJpeg at quality 85, with no EXIF or ICC data added.
    EXPECT_EQ(ReadBytes(dir / "out/b.jpg"), EncodeJpeg(picture, 85));
}

}  // namespace
