/*
 * Tests loading and saving pictures by file name. The reader is picked only from the extension of
 * the name's last component, and LoadPicture reports an unknown extension before it tries to open
 * anything, then open failures, decoder errors and oversized files, each with a fixed message.
 * SavePicture is checked for byte-exact output, for replacing a file with its permissions kept,
 * and for writing through symbolic links. A fault hook, called at the create, write, sync and
 * rename steps, makes each step fail in turn, so the tests can show that the old file stays and
 * that no temporary file is left.
 */
#include "ImageFile.h"

#include "BmpCodec.h"
#include "CodecTestSupport.h"
#include "JpegCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jerror.h>

using namespace codectest;
namespace fs = std::filesystem;

namespace {

// Turns the outcome into one string: the thrown message, or "(opened)" when loading succeeds, so
// each case is a single comparison.
std::string LoadError(const std::string& path) {
    try {
        LoadPicture(path);
    } catch (const EVelumioError& e) {
        return e.what();
    }
    return "(opened)";
}

// An 8-bit paletted BMP, 5 x 3, written by hand as other programs do.
std::vector<std::uint8_t> PalettedBmp() {
    // 14-byte file header, 40-byte info header, 4 palette entries of 4 bytes, then 3 rows of 5
    // index bytes padded to 8.
    std::vector<std::uint8_t> f(14 + 40 + 4 * 4 + 3 * 8, 0);
    f[0] = 'B', f[1] = 'M';
    // The pixel data starts at 70, right after the 16-byte palette.
    f[10] = 14 + 40 + 16;
    // Every field fits in its low byte: header size 40, width 5, height 3 (positive, so rows are
    // stored bottom-up), 1 plane, 8 bits, 4 colours.
    f[14] = 40, f[18] = 5, f[22] = 3, f[26] = 1, f[28] = 8, f[46] = 4;
    // Entries are B, G, R and a reserved byte: index 0 is red, 1 green, 2 blue and 3 is R 120, G
    // 80, B 40.
    const std::uint8_t palette[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 40, 80, 120, 0};
    std::copy(palette, palette + 16, f.begin() + 54);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) f[70 + y * 8 + x] = static_cast<std::uint8_t>((x + y) % 4);
    return f;
}

// Removes the hook on every exit from the scope, including a failed ASSERT, so a fault hook never
// outlives its test.
struct TSaveFaultHookGuard {
    ~TSaveFaultHookGuard() { SetWriteFaultHookForTests(nullptr); }
};

}  // namespace

TEST(ImageFile, ReaderIsChosenByTheFileNamesOwnExtension) {
    struct TCase {
        const char* name;
        std::optional<TImageFormat> format;
    };
    // Case is ignored, only the last dot of the last component counts, and a folder named like an
    // image never decides: "old.jpg/face" has no extension.
    const TCase cases[] = {
        {"photo.bmp", TImageFormat::Bmp},       {"PHOTO.BMP", TImageFormat::Bmp},
        {"a/b/Photo.Jpg", TImageFormat::Jpeg},  {"photo.jpeg", TImageFormat::Jpeg},
        {"photo.JPEG", TImageFormat::Jpeg},     {"old.bmp/face.jpg", TImageFormat::Jpeg},
        {"photo.jpg.bmp", TImageFormat::Bmp},   {"photo.bmp.jpg", TImageFormat::Jpeg},
        {"old.jpg/face", std::nullopt},         {"photo.png", std::nullopt},
        {"photo.bmpx", std::nullopt},           {"photo", std::nullopt},
    };
    for (const TCase& c : cases) EXPECT_EQ(FormatFromName(c.name), c.format) << c.name;
    // The extension comes back as written, without the dot and with its case, and is empty when
    // the last component has no dot.
    EXPECT_EQ(FileExtension("dir.x/Photo.PNG"), "PNG");
    EXPECT_EQ(FileExtension("dir.x/photo"), "");
}

TEST(ImageFile, LoadPictureMessagesAndTheMendedFolderCase) {
    TTempDir dir;
    const TBitmap picture = TestPicture(21, 13);
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(picture, 85);
    // JPEG is lossy, so the expected pixels are those the decoder gives back, not the original
    // picture.
    const TBitmap decoded = DecodeJpeg(jpeg);
    fs::create_directory(dir.Path() / "old.bmp");
    WriteBytes(dir / "old.bmp/face.jpg", jpeg);  // a folder named like a bitmap never decides
    WriteBytes(dir / "photo.jpeg", jpeg);
    WriteBytes(dir / "PHOTO.BMP", EncodeBmp(picture));
    WriteBytes(dir / "photo.png", jpeg);
    // The content never picks the reader: JPEG bytes under .bmp reach the BMP decoder and fail
    // there, and BMP bytes under .jpg fail in the JPEG reader, which finds no start-of-image
    // marker.
    WriteBytes(dir / "jpeg-inside.bmp", jpeg);
    WriteBytes(dir / "bmp-inside.jpg", EncodeBmp(picture));

    EXPECT_TRUE(LoadPicture(dir / "old.bmp/face.jpg").SamePixels(decoded));
    EXPECT_TRUE(LoadPicture(dir / "photo.jpeg").SamePixels(decoded));
    EXPECT_TRUE(LoadPicture(dir / "PHOTO.BMP").SamePixels(picture));

    EXPECT_EQ(LoadError(dir / "photo.png"), "未知图片文件扩展(.png)");
    // The extension is judged before the file is opened, so a missing .png gets the extension
    // message, not the open failure.
    EXPECT_EQ(LoadError(dir / "never-made.png"), "未知图片文件扩展(.png)");  // the extension is judged first
    EXPECT_EQ(LoadError(dir / "missing.jpg"), "无法打开文件 " + dir / "missing.jpg");
    // A trailing slash leaves an empty last component, so the extension is empty and the message
    // shows "(.)".
    EXPECT_EQ(LoadError(dir / "old.bmp/"), "未知图片文件扩展(.)");
    fs::create_directory(dir.Path() / "folder.bmp");
    EXPECT_EQ(LoadError(dir / "folder.bmp"), "无法打开文件 " + dir / "folder.bmp");
    ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
    // The test only returns if opening a pipe with no writer fails with the open message instead
    // of blocking.
    EXPECT_EQ(LoadError(dir / "pipe.jpg"), "无法打开文件 " + dir / "pipe.jpg") << "a pipe without a writer";
    EXPECT_EQ(LoadError(dir / "jpeg-inside.bmp"), kInvalidBmpMessage);
    EXPECT_EQ(LoadError(dir / "bmp-inside.jpg"), JpegErrorMessage(JERR_NO_SOI));

    // Beyond the file-size limit: refused before a byte is read (a sparse
    // file costs no disk).
    const std::string huge = dir / "huge.jpg";
    {
        int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // The cast to off_t comes before the shift because 5 << 30 overflows a 32-bit int; 5 GiB
        // is 5 * 1024 = 5120 MB, the number in the message.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(5) << 30), 0);
        ::close(fd);
    }
    EXPECT_EQ(LoadError(huge), "文件过大 (5120 MB)：" + huge);
}

TEST(ImageFile, SaveTargetNameAppendsTheExtensionUnlessTheNameHasIt) {
    struct TCase {
        const char* chosen;
        TImageFormat format;
        const char* written;
    };
    // A name is kept only when its last component already ends in .jpg for JPEG or .bmp for BMP,
    // case ignored; otherwise the extension is appended, so "photo.jpeg" becomes "photo.jpeg.jpg".
    const TCase cases[] = {
        {"photo", TImageFormat::Jpeg, "photo.jpg"},
        {"PHOTO.JPG", TImageFormat::Jpeg, "PHOTO.JPG"},
        {"photo.jpeg", TImageFormat::Jpeg, "photo.jpeg.jpg"},
        {"photo.bmp", TImageFormat::Jpeg, "photo.bmp.jpg"},
        {"photo.jpg.bmp", TImageFormat::Jpeg, "photo.jpg.bmp.jpg"},  // mended: never JPEG data under .bmp
        {"photo.jpg", TImageFormat::Bmp, "photo.jpg.bmp"},
        {"Photo.Bmp", TImageFormat::Bmp, "Photo.Bmp"},
        {"photo.bmp.jpg", TImageFormat::Bmp, "photo.bmp.jpg.bmp"},
        {"/pics/holiday.jpg/face", TImageFormat::Jpeg, "/pics/holiday.jpg/face.jpg"},  // mended: folder ignored
        {"/pics/old.bmp/face", TImageFormat::Bmp, "/pics/old.bmp/face.bmp"},
    };
    for (const TCase& c : cases) EXPECT_EQ(SaveTargetName(c.chosen, c.format), c.written) << c.chosen;
}

TEST(ImageFile, SavedFilesReopenWithTheSamePixels) {
    TTempDir dir;
    const TBitmap picture = TestPicture(37, 22, 5);

    SavePicture(picture, dir / "a.bmp", TImageFormat::Bmp);
    EXPECT_TRUE(LoadPicture(dir / "a.bmp").SamePixels(picture));
    // The saved files must match the encoders byte for byte: EncodeBmp, and EncodeJpeg at quality
    // 85.
    EXPECT_EQ(ReadBytes(dir / "a.bmp"), EncodeBmp(picture));

    SavePicture(picture, dir / "a.jpg", TImageFormat::Jpeg);
    EXPECT_EQ(ReadBytes(dir / "a.jpg"), EncodeJpeg(picture, 85)) << "quality 85";
    TBitmap reopened = LoadPicture(dir / "a.jpg");
    // MaxDifference returns -1 only when the sizes differ, so this checks the dimensions.
    ASSERT_EQ(MaxDifference(reopened, picture) >= 0, true) << "size changed";
    EXPECT_LT(MeanDifference(reopened, picture), 12.0) << "the noisy test picture loses about 10 levels";

    // An 8-bit paletted file opens as 24-bit and saves as a 24-bit BMP.
    WriteBytes(dir / "pal.bmp", PalettedBmp());
    TBitmap opened = LoadPicture(dir / "pal.bmp");
    // ScanLine counts from the top, so row 2 is the file's first, bottom row; pixels are B, G, R,
    // so red index 0 gives blue 0 and red 255.
    EXPECT_EQ(opened.ScanLine(2)[0], 0);  // bottom-left index 0: red
    EXPECT_EQ(opened.ScanLine(2)[2], 255);
    SavePicture(opened, dir / "pal24.bmp", TImageFormat::Bmp);
    std::vector<std::uint8_t> saved = ReadBytes(dir / "pal24.bmp");
    // Byte 28 holds the bits per pixel.
    EXPECT_EQ(saved[28], 24);
    EXPECT_TRUE(LoadPicture(dir / "pal24.bmp").SamePixels(opened));
}

TEST(ImageFile, SaveReplacesAnExistingFileAndKeepsItsPermissions) {
    TTempDir dir;
    const std::string path = dir / "x.bmp";
    WriteBytes(path, {1, 2, 3});
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    TBitmap picture = TestPicture(5, 5);
    SavePicture(picture, path, TImageFormat::Bmp);
    EXPECT_EQ(ReadBytes(path), EncodeBmp(picture));
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only the target remains, so no temporary file is left beside it.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"x.bmp"});
}

TEST(ImageFile, FailedSaveLeavesTheOldFileAndNoPartialFile) {
    // Big enough for three write chunks, so a failure can strike mid-file.
    const TBitmap picture = TestPicture(1024, 700, 9);
    struct TCase {
        const char* name;
        TWriteStep step;
        int index, error;
        const char* messageStart;
        const char* messageEnd;
    };
    // Create and rename failures give the create message with no reason; write and sync failures
    // append the system text for the error.
    const TCase cases[] = {
        {"cannot create", TWriteStep::Create, 0, EACCES, "无法创建文件 ", ""},
        {"disk full at once", TWriteStep::Write, 0, ENOSPC, "无法写入文件 ", " (No space left on device)"},
        {"disk full mid-file", TWriteStep::Write, 1, ENOSPC, "无法写入文件 ", " (No space left on device)"},
        {"I/O error on flush", TWriteStep::Sync, 0, EIO, "无法写入文件 ", " (Input/output error)"},
        {"rename refused", TWriteStep::Rename, 0, EACCES, "无法创建文件 ", ""},
    };
    TSaveFaultHookGuard unhook;
    for (const TCase& c : cases) {
        for (bool existing : {true, false}) {
            TTempDir dir;
            const std::string path = dir / "photo.bmp";
            const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
            if (existing) WriteBytes(path, old);
            int writes = 0;
            // The hook returns 0 to let a step go on, or an error number to fail it; index counts
            // earlier calls of the same step.
            SetWriteFaultHookForTests([&](TWriteStep step, int index) {
                if (step == TWriteStep::Write) ++writes;
                return step == c.step && index == c.index ? c.error : 0;
            });
            try {
                SavePicture(picture, path, TImageFormat::Bmp);
                ADD_FAILURE() << c.name << ": saved";
            } catch (const EVelumioError& e) {
                EXPECT_EQ(std::string(e.what()), c.messageStart + path + c.messageEnd) << c.name;
            }
            // The hook captures c and writes by reference, so it is removed before they go out of
            // scope.
            SetWriteFaultHookForTests(nullptr);
            if (c.step == TWriteStep::Write) {
                // Writing stops at the first failed chunk: with index 1 the first chunk succeeds
                // and the second fails, so writes is 2.
                EXPECT_EQ(writes, c.index + 1) << c.name;
            }
            // With a prior file, its bytes and its name alone remain; without one, the folder
            // stays empty.
            if (existing) {
                EXPECT_EQ(ReadBytes(path), old) << c.name;
                EXPECT_EQ(dir.Entries(), std::vector<std::string>{"photo.bmp"}) << c.name;
            } else {
                EXPECT_TRUE(dir.Entries().empty()) << c.name;
            }
        }
    }
}

TEST(ImageFile, SaveWhereNothingCanBeCreatedNamesTheFile) {
    TTempDir dir;
    const TBitmap picture = TestPicture(4, 4);
    const std::string noFolder = dir / "no/such/folder/x.jpg";
    try {
        SavePicture(picture, noFolder, TImageFormat::Jpeg);
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const EVelumioError& e) {
        EXPECT_EQ(std::string(e.what()), "无法创建文件 " + noFolder);
        // what() carries only the file name; MessageWithDetail adds ": " and the system's reason.
        EXPECT_EQ(MessageWithDetail(e), "无法创建文件 " + noFolder + ": No such file or directory");
    }
    fs::create_directory(dir.Path() / "taken.bmp");
    EXPECT_THROW(SavePicture(picture, dir / "taken.bmp", TImageFormat::Bmp), EVelumioError);
    // A folder in the way makes the save throw, and nothing is created beside it.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"taken.bmp"});
}

TEST(ImageFile, ReadOnlyFileIsRefusedAndLeftAsItWas) {
    // As an ordinary user in a folder anyone may write to (root may write
    // anything, so a child process drops to "nobody" first when it is root).
    TTempDir dir;
    // Anyone may create files in the folder, so only the file's own mode 0444 stands in the way.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const std::string locked = dir / "locked.bmp", fresh = dir / "fresh.bmp";
    WriteBytes(locked, {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    const TBitmap picture = TestPicture(4, 4);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child ends with _exit so that it skips the exit handlers and test state copied from the
    // parent.
    if (child == 0) {
        // A child running as root drops its privileges and exits with 10 if it cannot.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        // Each failed check sets its own bit, decoded in the message below.
        int result = 0;
        try {
            SavePicture(picture, locked, TImageFormat::Bmp);
            result |= 1;  // replaced
        } catch (const EVelumioError& e) {
            if (std::string(e.what()) != "无法创建文件 " + locked) result |= 2;
            if (MessageWithDetail(e) != "无法创建文件 " + locked + ": Permission denied") result |= 4;
        }
        try {
            SavePicture(picture, fresh, TImageFormat::Bmp);  // the folder itself is writable
        } catch (...) {
            result |= 8;
        }
        ::_exit(result);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The status is read only after checking that the child exited normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 replaced, 2 wrong message, 4 wrong reason, 8 fresh file failed, 10 no setuid";
    EXPECT_EQ(ReadBytes(locked), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(ReadBytes(fresh), EncodeBmp(picture));
    // The locked file and the fresh one; any third entry would be a leftover temporary file.
    EXPECT_EQ(dir.Entries().size(), 2u) << "no temporary file left";
}

// Saving writes the final target of a link or a chain of links and keeps every link; a dangling
// link gets its target created.
TEST(ImageFile, SavingThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
    TTempDir dir;
    fs::create_directory(dir.Path() / "photos");
    WriteBytes(dir / "photos/real.bmp", {'o', 'l', 'd'});
    fs::create_symlink("photos/real.bmp", dir.Path() / "link.bmp");  // relative, from the link's folder
    fs::create_symlink(dir / "link.bmp", dir.Path() / "chain.bmp");  // a link to a link
    fs::create_symlink("photos/new.bmp", dir.Path() / "dangling.bmp");
    const TBitmap first = TestPicture(6, 5, 1), second = TestPicture(6, 5, 2), third = TestPicture(3, 3, 3);

    SavePicture(first, dir / "link.bmp", TImageFormat::Bmp);
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.bmp"));
    EXPECT_EQ(ReadBytes(dir / "photos/real.bmp"), EncodeBmp(first));

    SavePicture(second, dir / "chain.bmp", TImageFormat::Bmp);
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "chain.bmp"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.bmp"));
    EXPECT_EQ(ReadBytes(dir / "photos/real.bmp"), EncodeBmp(second));

    SavePicture(third, dir / "dangling.bmp", TImageFormat::Bmp);
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "dangling.bmp"));
    EXPECT_EQ(ReadBytes(dir / "photos/new.bmp"), EncodeBmp(third));

    const std::vector<std::string> top = {"chain.bmp", "dangling.bmp", "link.bmp", "photos"};
    std::vector<std::string> entries = dir.Entries();
    // Sorted because directory_iterator lists entries in no set order.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, top) << "no temporary file left beside the links";
}

TEST(ImageFile, TemporaryNameIsCutBetweenCharacters) {
    // 30 Chinese characters: 90 bytes, more than the 80 kept.
    std::string name;
    // Each character takes 3 bytes in UTF-8, 90 in all.
    for (int i = 0; i < 30; ++i) name += "照";
    TTempDir dir;
    const std::string path = dir / (name + ".bmp");
    std::string seen;
    TSaveFaultHookGuard unhook;
    // The hook only observes: during a write the temporary file is the folder's only entry, so its
    // name is recorded; returning 0 lets each step succeed.
    SetWriteFaultHookForTests([&](TWriteStep step, int) {
        if (step == TWriteStep::Write)
            for (const std::string& entry : dir.Entries()) seen = entry;
        return 0;
    });
    SavePicture(TestPicture(2, 2), path, TImageFormat::Bmp);
    SetWriteFaultHookForTests(nullptr);
    // The prefix test uses rfind from position 0: at most 80 bytes gives 26 whole characters (78
    // bytes), since a 27th would end at byte 81.
    EXPECT_EQ(seen.rfind("." + name.substr(0, 78) + ".", 0), 0u) << seen;  // 26 whole characters
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{name + ".bmp"});
}
