#include "ImageFile.h"

#include "BmpCodec.h"
#include "CodecTestSupport.h"
#include "JpegCodec.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include <sys/stat.h>

using namespace codectest;
namespace fs = std::filesystem;

namespace {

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
    std::vector<std::uint8_t> f(14 + 40 + 4 * 4 + 3 * 8, 0);
    f[0] = 'B', f[1] = 'M';
    f[10] = 14 + 40 + 16;
    f[14] = 40, f[18] = 5, f[22] = 3, f[26] = 1, f[28] = 8, f[46] = 4;
    const std::uint8_t palette[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 40, 80, 120, 0};
    std::copy(palette, palette + 16, f.begin() + 54);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) f[70 + y * 8 + x] = static_cast<std::uint8_t>((x + y) % 4);
    return f;
}

struct TSaveFaultHookGuard {
    ~TSaveFaultHookGuard() { SetWriteFaultHookForTests(nullptr); }
};

}  // namespace

TEST(ImageFile, ReaderIsChosenByTheFileNamesOwnExtension) {
    struct TCase {
        const char* name;
        std::optional<TImageFormat> format;
    };
    const TCase cases[] = {
        {"photo.bmp", TImageFormat::Bmp},       {"PHOTO.BMP", TImageFormat::Bmp},
        {"a/b/Photo.Jpg", TImageFormat::Jpeg},  {"photo.jpeg", TImageFormat::Jpeg},
        {"photo.JPEG", TImageFormat::Jpeg},     {"old.bmp/face.jpg", TImageFormat::Jpeg},
        {"photo.jpg.bmp", TImageFormat::Bmp},   {"photo.bmp.jpg", TImageFormat::Jpeg},
        {"old.jpg/face", std::nullopt},         {"photo.png", std::nullopt},
        {"photo.bmpx", std::nullopt},           {"photo", std::nullopt},
    };
    for (const TCase& c : cases) EXPECT_EQ(FormatFromName(c.name), c.format) << c.name;
    EXPECT_EQ(FileExtension("dir.x/Photo.PNG"), "PNG");
    EXPECT_EQ(FileExtension("dir.x/photo"), "");
}

TEST(ImageFile, LoadPictureMessagesAndTheMendedFolderCase) {
    TTempDir dir;
    const TBitmap picture = TestPicture(21, 13);
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(picture, 85);
    const TBitmap decoded = DecodeJpeg(jpeg);
    fs::create_directory(dir.Path() / "old.bmp");
    WriteBytes(dir / "old.bmp/face.jpg", jpeg);  // a folder named like a bitmap never decides
    WriteBytes(dir / "photo.jpeg", jpeg);
    WriteBytes(dir / "PHOTO.BMP", EncodeBmp(picture));
    WriteBytes(dir / "photo.png", jpeg);
    WriteBytes(dir / "jpeg-inside.bmp", jpeg);
    WriteBytes(dir / "bmp-inside.jpg", EncodeBmp(picture));

    EXPECT_TRUE(LoadPicture(dir / "old.bmp/face.jpg").SamePixels(decoded));
    EXPECT_TRUE(LoadPicture(dir / "photo.jpeg").SamePixels(decoded));
    EXPECT_TRUE(LoadPicture(dir / "PHOTO.BMP").SamePixels(picture));

    EXPECT_EQ(LoadError(dir / "photo.png"), "未知图片文件扩展(.png)");
    EXPECT_EQ(LoadError(dir / "never-made.png"), "未知图片文件扩展(.png)");  // the extension is judged first
    EXPECT_EQ(LoadError(dir / "missing.jpg"), "无法打开文件 " + dir / "missing.jpg");
    EXPECT_EQ(LoadError(dir / "old.bmp/"), "未知图片文件扩展(.)");
    fs::create_directory(dir.Path() / "folder.bmp");
    EXPECT_EQ(LoadError(dir / "folder.bmp"), "无法打开文件 " + dir / "folder.bmp");
    ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
    EXPECT_EQ(LoadError(dir / "pipe.jpg"), "无法打开文件 " + dir / "pipe.jpg") << "a pipe without a writer";
    EXPECT_EQ(LoadError(dir / "jpeg-inside.bmp"), kInvalidBmpMessage);
    EXPECT_EQ(LoadError(dir / "bmp-inside.jpg").rfind("JPEG 错误 #", 0), 0u);
}

TEST(ImageFile, SaveTargetNameAppendsTheExtensionUnlessTheNameHasIt) {
    struct TCase {
        const char* chosen;
        TImageFormat format;
        const char* written;
    };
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
    EXPECT_EQ(ReadBytes(dir / "a.bmp"), EncodeBmp(picture));

    SavePicture(picture, dir / "a.jpg", TImageFormat::Jpeg);
    EXPECT_EQ(ReadBytes(dir / "a.jpg"), EncodeJpeg(picture, 85)) << "quality 85";
    TBitmap reopened = LoadPicture(dir / "a.jpg");
    ASSERT_EQ(MaxDifference(reopened, picture) >= 0, true) << "size changed";
    EXPECT_LT(MeanDifference(reopened, picture), 12.0) << "the noisy test picture loses about 10 levels";

    // An 8-bit paletted file opens as 24-bit and saves as a 24-bit BMP.
    WriteBytes(dir / "pal.bmp", PalettedBmp());
    TBitmap opened = LoadPicture(dir / "pal.bmp");
    EXPECT_EQ(opened.ScanLine(2)[0], 0);  // bottom-left index 0: red
    EXPECT_EQ(opened.ScanLine(2)[2], 255);
    SavePicture(opened, dir / "pal24.bmp", TImageFormat::Bmp);
    std::vector<std::uint8_t> saved = ReadBytes(dir / "pal24.bmp");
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
    };
    const TCase cases[] = {
        {"cannot create", TWriteStep::Create, 0, EACCES, "无法创建文件 "},
        {"disk full at once", TWriteStep::Write, 0, ENOSPC, "无法写入文件 "},
        {"disk full mid-file", TWriteStep::Write, 1, ENOSPC, "无法写入文件 "},
        {"I/O error on flush", TWriteStep::Sync, 0, EIO, "无法写入文件 "},
        {"rename refused", TWriteStep::Rename, 0, EACCES, "无法创建文件 "},
    };
    TSaveFaultHookGuard unhook;
    for (const TCase& c : cases) {
        for (bool existing : {true, false}) {
            TTempDir dir;
            const std::string path = dir / "photo.bmp";
            const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
            if (existing) WriteBytes(path, old);
            int writes = 0;
            SetWriteFaultHookForTests([&](TWriteStep step, int index) {
                if (step == TWriteStep::Write) ++writes;
                return step == c.step && index == c.index ? c.error : 0;
            });
            try {
                SavePicture(picture, path, TImageFormat::Bmp);
                ADD_FAILURE() << c.name << ": saved";
            } catch (const EVelumioError& e) {
                EXPECT_EQ(std::string(e.what()).rfind(std::string(c.messageStart) + path, 0), 0u) << c.name << ": " << e.what();
            }
            SetWriteFaultHookForTests(nullptr);
            if (c.step == TWriteStep::Write) {
                EXPECT_EQ(writes, c.index + 1) << c.name;
            }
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
    }
    fs::create_directory(dir.Path() / "taken.bmp");
    EXPECT_THROW(SavePicture(picture, dir / "taken.bmp", TImageFormat::Bmp), EVelumioError);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"taken.bmp"});
}
