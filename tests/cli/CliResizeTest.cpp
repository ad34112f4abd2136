// velumio-cli --resize: pixel and percent sizes, bad values refused before
// any file is touched, and empty results that no file can hold refused
// without leaving a file behind.
#include "../core/CodecTestSupport.h"
#include "CliRunner.h"

#include "BmpCodec.h"
#include "ImageFile.h"
#include "SkinSmooth.h"
#include "StretchNearest.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace codectest;
using namespace clitest;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary folder holding b.bmp, a 45 x 30 test picture stored as BMP, and
// an empty out folder for results.
class CliResize : public ::testing::Test {
protected:
    void SetUp() override {
        picture = TestPicture(45, 30, 11);
        WriteBytes(dir / "b.bmp", EncodeBmp(picture));
        fs::create_directory(dir.Path() / "out");
    }
    // Counts whatever sits in out, temporary files included, so a test can prove that a run left
    // nothing behind.
    std::size_t OutEntries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.Path() / "out"), fs::directory_iterator()));
    }
    TTempDir dir;
    TBitmap picture;
};

TEST_F(CliResize, PixelsAndPercentTruncatedLikeTheDialog) {
    struct TCase {
        const char* value;
        int w, h;
    };
    // Of 45 x 30, 50 % is 22 x 15 and 133 % is 59 x 39: fractions dropped.
    const TCase cases[] = {{"90x20", 90, 20}, {"7X3", 7, 3}, {"45x30", 45, 30}, {"50%", 22, 15},
                           {"133%", 59, 39},  {"100%", 45, 30}, {"1x1", 1, 1}};
    for (const TCase& c : cases) {
        // Every case writes the same r.bmp, so each run replaces the previous case's output.
        const std::string out = dir / "out/r.bmp";
        TCliRun run = RunCli({std::string("--resize=") + c.value, dir / "b.bmp", "-o", out});
        ASSERT_EQ(run.exitCode, 0) << c.value << ": " << run.err;
        // BMP is lossless, so the file must match StretchNearestLiteral of the source at the
        // expected size pixel for pixel.
        EXPECT_TRUE(LoadPicture(out).SamePixels(StretchNearestLiteral(picture, c.w, c.h))) << c.value;
    }

    // Steps run in the order given.
    TBitmap expected = StretchNearestLiteral(picture, 20, 10);
    // The chained run must match resizing to 20 x 10 first and then smoothing the small result.
    SmoothPipelineLiteral(expected);
    TCliRun chained = RunCli({"--resize=20x10", "--smooth", dir / "b.bmp", "-o", dir / "out/c.bmp"});
    ASSERT_EQ(chained.exitCode, 0) << chained.err;
    EXPECT_TRUE(LoadPicture(dir / "out/c.bmp").SamePixels(expected));

    TCliRun help = RunCli({"--help"});
    EXPECT_NE(help.out.find("--resize=WxH|P%"), std::string::npos) << help.out;
}

TEST_F(CliResize, BadValuesAreUsageErrorsBeforeAnyFile) {
    // Missing parts, signs, fractions, a doubled percent sign, a third size, a leading space,
    // numbers past the int range and a 100000 x 100000 size are all refused while the options are
    // read.
    for (const char* arg : {"--resize", "--resize=", "--resize=10", "--resize=x5", "--resize=5x", "--resize=-5x4",
                            "--resize=5x-4", "--resize=1.5%", "--resize=%", "--resize=50%%", "--resize=2147483648x1",
                            "--resize=99999999999%", "--resize=100000x100000", "--resize=5x4x3", "--resize= 5x4"}) {
        TCliRun run = RunCli({arg, dir / "b.bmp", "-o", dir / "out/x.bmp"});
        EXPECT_EQ(run.exitCode, 2) << arg << "\n" << run.err;
        // Every usage error points at --help, and the still-empty out folder shows that no output
        // or temporary file was made.
        EXPECT_NE(run.err.find("--help"), std::string::npos) << arg;
        EXPECT_EQ(OutEntries(), 0u) << arg;
    }
}

TEST_F(CliResize, EmptyResultsAndOversizedPercentagesWriteNothing) {
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    // Existing files on both format paths show that a refused save leaves them alone; with them in
    // place, out holds 2 entries.
    WriteBytes(dir / "out/keep.bmp", old);
    WriteBytes(dir / "out/keep.jpg", old);
    struct TCase {
        const char* value;
        const char* output;
        std::string message;
    };
    // 1% of 45 x 30 truncates to 0 x 0. 2000000000% still fits an int and parses, but 45 x 30
    // scaled by 20000000 gives 900000000 x 600000000, which is over the pixel cap.
    const TCase cases[] = {
        {"0x20", "keep.bmp", "图像为空 (0 × 20)，无法保存为 BMP 文件"},
        {"45x0", "keep.jpg", "图像为空 (45 × 0)，无法保存为 JPEG 文件"},
        {"1%", "keep.bmp", "图像为空 (0 × 0)，无法保存为 BMP 文件"},
        {"0%", "new.jpg", "图像为空 (0 × 0)，无法保存为 JPEG 文件"},
        // Fine as a number, too large once applied to 45 x 30.
        {"2000000000%", "new.bmp", "图像过大 (900000000 × 600000000)，上限为 500 百万像素"},
    };
    for (const TCase& c : cases) {
        const std::string out = dir / (std::string("out/") + c.output);
        TCliRun run = RunCli({std::string("--resize=") + c.value, dir / "b.bmp", "-o", out});
        EXPECT_EQ(run.exitCode, 1) << c.value;
        // Unlike a usage error, the message names the input file and the size the resize produced,
        // and the exit code is 1.
        EXPECT_EQ(run.err, "velumio-cli: " + dir / "b.bmp" + ": " + c.message + "\n") << c.value;
        EXPECT_EQ(OutEntries(), 2u) << c.value << ": no new or temporary file";
    }
    EXPECT_EQ(ReadBytes(dir / "out/keep.bmp"), old);
    EXPECT_EQ(ReadBytes(dir / "out/keep.jpg"), old);
}

}  // namespace
