// velumio-cli --rotate: each angle gives the literal turn's pixels, turns
// chain in the order given, and any other angle is a usage error that
// writes nothing.
#include "../core/CodecTestSupport.h"
#include "CliRunner.h"

#include "BmpCodec.h"
#include "ImageFile.h"
#include "Rotate.h"

#include <gtest/gtest.h>

using namespace codectest;
using namespace clitest;

namespace {

// Each expected picture comes from the core rotate functions applied to the same source, so the
// CLI must match them pixel for pixel.
TEST(CliRotate, EachAngleTurnsClockwiseByThatManyDegrees) {
    TTempDir dir;
    const TBitmap picture = TestPicture(45, 30, 5);
    WriteBytes(dir / "in.bmp", EncodeBmp(picture));
    TBitmap cw = picture, half = picture, ccw = picture;
    RotateClockwise(cw);
    RotateHalfTurn(half);
    RotateCounterClockwise(ccw);
    // 90 maps to clockwise, 180 to a half turn and 270 to counter-clockwise.
    const std::pair<const char*, const TBitmap*> cases[] = {{"90", &cw}, {"180", &half}, {"270", &ccw}};
    for (const auto& [angle, expected] : cases) {
        // Each angle writes its own file, so an earlier result cannot satisfy a later check.
        const std::string out = dir / (std::string("out") + angle + ".bmp");
        TCliRun run = RunCli({std::string("--rotate=") + angle, dir / "in.bmp", "-o", out});
        ASSERT_EQ(run.exitCode, 0) << angle << ": " << run.err;
        EXPECT_TRUE(LoadPicture(out).SamePixels(*expected)) << angle;
    }

    // 90 then 270 is no turn at all; 90 twice is a half turn.
    TCliRun back = RunCli({"--rotate=90", "--rotate=270", dir / "in.bmp", "-o", dir / "back.bmp"});
    // Chained --rotate options add up in order, so 90 and 270 must restore the source exactly.
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_TRUE(LoadPicture(dir / "back.bmp").SamePixels(picture));
    TCliRun twice = RunCli({"--rotate=90", "--rotate=90", dir / "in.bmp", "-o", dir / "twice.bmp"});
    ASSERT_EQ(twice.exitCode, 0) << twice.err;
    EXPECT_TRUE(LoadPicture(dir / "twice.bmp").SamePixels(half));

    // The help text must advertise the three accepted angles.
    EXPECT_NE(RunCli({"--help"}).out.find("--rotate=90|180|270"), std::string::npos);
}

// A missing or empty value, 0, 360, negative, decimal and padded angles must all give exit code 2.
// The message must name --rotate, and no output file may be created.
TEST(CliRotate, OtherAnglesAreUsageErrors) {
    TTempDir dir;
    WriteBytes(dir / "in.bmp", EncodeBmp(TestPicture(8, 6, 1)));
    for (const char* arg : {"--rotate", "--rotate=", "--rotate=0", "--rotate=45", "--rotate=360", "--rotate=-90",
                            "--rotate=90.0", "--rotate= 90"}) {
        TCliRun run = RunCli({arg, dir / "in.bmp", "-o", dir / "out.bmp"});
        EXPECT_EQ(run.exitCode, 2) << arg;
        EXPECT_NE(run.err.find("--rotate"), std::string::npos) << arg << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.bmp")) << arg;
    }
}

}  // namespace
