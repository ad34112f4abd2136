// Open and Save through the main window, with a stand-in for the file
// dialogs and a recorder for the error box.
#include "GuiFixture.h"
#include "ImageFile.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

// Chooses a preset file, or cancels; records what the dialog offered.
class TChoosingRunner : public IPictureDialogRunner {
public:
    // Run stores the name and filter index that the program placed in the dialog before acting, so
    // a test can check what was offered. On cancel it returns false and leaves the dialog
    // untouched; otherwise it writes the preset name and index back, as a user's choice would.
    bool Run(TPictureDialog& dialog, QWidget*) override {
        offeredName = dialog.FileName;
        offeredIndex = dialog.FilterIndex;
        if (cancel) return false;
        dialog.FileName = fileName;
        dialog.FilterIndex = filterIndex;
        return true;
    }
    // A test sets cancel, fileName and filterIndex before a command; each Run overwrites
    // offeredName and offeredIndex.
    bool cancel = false;
    QString fileName;
    int filterIndex = 1;
    QString offeredName;
    int offeredIndex = 0;
};

class OpenSave : public ProgramTest {
protected:
    // The runner is installed after the base setup and the earlier one is kept; TearDown puts it
    // back before the base teardown, so the order mirrors. The assertion stops a test whose
    // temporary folder could not be made.
    void SetUp() override {
        ProgramTest::SetUp();
        previousRunner_ = SetPictureDialogRunner(&runner);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        SetPictureDialogRunner(previousRunner_);
        ProgramTest::TearDown();
    }
    // Names pass through UTF-8 both ways, so the non-ASCII folder and file names reach the file
    // system unchanged.
    std::string Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)).toStdString(); }
    // Resets cancel, so a cancel set earlier in a test does not carry over to the next command.
    void Choose(const std::string& path, int filterIndex = 1) {
        runner.cancel = false;
        runner.fileName = QString::fromStdString(path);
        runner.filterIndex = filterIndex;
    }
    // The state that a failed or cancelled command must leave alone.
    struct TState {
        TBitmap working, undo;
        QRect bounds;
    };
    // Captures the working image, the undo image and the main image's bounds; ExpectState compares
    // pixels and exact geometry.
    TState State() const { return {Working(), BmpUndo, FormMain->ImgMain->geometry()}; }
    void ExpectState(const TState& s) const {
        EXPECT_TRUE(Working().SamePixels(s.working));
        EXPECT_TRUE(BmpUndo.SamePixels(s.undo));
        EXPECT_EQ(FormMain->ImgMain->geometry(), s.bounds);
    }

    TChoosingRunner runner;
    QTemporaryDir dir;

private:
    IPictureDialogRunner* previousRunner_ = nullptr;
};

// 1200 × 1600 in the 644 × 515 panel is limited by height: 1200 * 515 / 1600 = 386.25 gives width
// 386, and left (644 - 386) / 2 = 129.
TEST_F(OpenSave, OpenFitsTheImageAndMakesItTheSnapshot) {
    const TBitmap photo = Patterned(1200, 1600, 3);
    SavePicture(photo, Path("portrait.BMP"), TImageFormat::Bmp);
    Choose(Path("portrait.BMP"));
    QTest::mouseClick(FormMain->BtnOpen, Qt::LeftButton);
    // The streamed Messages[0] is evaluated only when the assertion fails, which is when the list
    // is not empty.
    ASSERT_TRUE(Errors.Messages.empty()) << Errors.Messages[0];
    EXPECT_TRUE(Working().SamePixels(photo));
    EXPECT_TRUE(BmpOpen.SamePixels(photo));
    EXPECT_TRUE(BmpUndo.SamePixels(photo));
    EXPECT_EQ(FormMain->ImgMain->geometry(), QRect(129, 0, 386, 515));
    // Undo right after Open changes nothing.
    FormMain->BtnUndoClick();
    EXPECT_TRUE(Working().SamePixels(photo));
    EXPECT_EQ(FormMain->ImgMain->geometry(), QRect(129, 0, 386, 515));

    // A JPEG opens as the codec reads it.
    SavePicture(Patterned(1920, 1080, 1), Path("wide.jpeg"), TImageFormat::Jpeg);
    Choose(Path("wide.jpeg"));
    FormMain->BtnOpenClick();
    // JPEG is lossy, so the expected pixels come from reading the saved file back. The fitted
    // height is 1080 * 644 / 1920 = 362.25, giving 362, and the top is (515 - 362) / 2 = 76.
    EXPECT_TRUE(Working().SamePixels(LoadPicture(Path("wide.jpeg"))));
    EXPECT_EQ(FormMain->ImgMain->geometry(), QRect(0, 76, 644, 362));
}

TEST_F(OpenSave, ChineseFolderAndFileNames) {
    // The names go from the dialog to the file system as UTF-8, in both
    // directions, and the messages show them as they are.
    std::filesystem::create_directory(Path("照片 2024"));
    const TBitmap photo = Patterned(300, 200, 7);
    SavePicture(photo, Path("照片 2024/人像.bmp"), TImageFormat::Bmp);
    Choose(Path("照片 2024/人像.bmp"));
    FormMain->BtnOpenClick();
    ASSERT_TRUE(Errors.Messages.empty()) << Errors.Messages[0];
    EXPECT_TRUE(Working().SamePixels(photo));

    // Filter index 2 appends ".bmp" to a name without an extension.
    Choose(Path("照片 2024/修好的人像"), 2);
    FormMain->BtnSaveClick();
    ASSERT_TRUE(Errors.Messages.empty()) << Errors.Messages[0];
    EXPECT_TRUE(LoadPicture(Path("照片 2024/修好的人像.bmp")).SamePixels(photo));
    std::vector<std::string> names;
    // The sorted listing shows that saving added exactly one file beside the opened one.
    for (const auto& e : std::filesystem::directory_iterator(Path("照片 2024"))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"人像.bmp", "修好的人像.bmp"}));

    Choose(Path("照片 2024/没有这张.jpg"));
    QTest::mouseClick(FormMain->BtnOpen, Qt::LeftButton);
    ASSERT_EQ(Errors.Messages.size(), 1u);
    EXPECT_EQ(Errors.Messages[0], "无法打开文件 " + Path("照片 2024/没有这张.jpg") + ".");
}

TEST_F(OpenSave, CancelledOpenChangesNothing) {
    const TState before = State();
    runner.cancel = true;
    FormMain->BtnOpenClick();
    ExpectState(before);
    EXPECT_TRUE(Errors.Messages.empty());
}

TEST_F(OpenSave, FailedOpenShowsTheMessageAndKeepsTheState) {
    {
        // Each stream lives in its own block, so it is flushed and closed before the program reads
        // the file.
        std::ofstream junk(Path("broken.bmp"), std::ios::binary);
        junk << "BM this is not a bitmap";
    }
    {
        std::ofstream png(Path("photo.png"), std::ios::binary);
        png << "\x89PNG";
    }
    const std::pair<std::string, std::string> cases[] = {
        {Path("missing.jpg"), "无法打开文件 " + Path("missing.jpg") + "."},
        {Path("broken.bmp"), "位图图像无效."},
        {Path("photo.png"), "未知图片文件扩展(.png)"},
    };
    const TState before = State();
    // Messages are cleared for each case, so each case must report exactly once. Every case is
    // compared with the one snapshot taken before the loop, so no failed open may change anything.
    for (const auto& [path, message] : cases) {
        Errors.Messages.clear();
        Choose(path);
        QTest::mouseClick(FormMain->BtnOpen, Qt::LeftButton);
        ASSERT_EQ(Errors.Messages.size(), 1u) << path;
        EXPECT_EQ(Errors.Messages[0], message);
        ExpectState(before);
    }
}

TEST_F(OpenSave, SaveWritesTheChosenTypeAndChangesNothingShown) {
    const TState before = State();
    // Filter index 1 appends ".jpg".
    Choose(Path("photo"), 1);
    QTest::mouseClick(FormMain->BtnSave, Qt::LeftButton);
    ASSERT_TRUE(Errors.Messages.empty()) << Errors.Messages[0];
    EXPECT_TRUE(std::filesystem::exists(Path("photo.jpg")));
    const TBitmap jpeg = LoadPicture(Path("photo.jpg"));
    EXPECT_EQ(jpeg.Width(), 433);
    EXPECT_EQ(jpeg.Height(), 529);

    // The dialog offers the last name and type again.
    Choose(Path("photo.jpg"), 2);
    FormMain->BtnSaveClick();
    // The second dialog is pre-filled with the previous save's name, still without an extension,
    // and its index 1. The new index 2 then appends ".bmp" even though the name already ends in
    // ".jpg".
    EXPECT_EQ(runner.offeredName.toStdString(), Path("photo"));
    EXPECT_EQ(runner.offeredIndex, 1);
    EXPECT_TRUE(LoadPicture(Path("photo.jpg.bmp")).SamePixels(before.working)) << "BMP keeps every pixel";
    EXPECT_TRUE(BmpSave.SamePixels(before.working));
    ExpectState(before);
    // The dialog keeps the last chosen filter index.
    EXPECT_EQ(FormMain->SavePictureDialog1.FilterIndex, 2);
}

TEST_F(OpenSave, FailedSaveShowsTheMessageAndKeepsTheState) {
    const TState before = State();
    const std::string target = Path("no-such-folder/photo.jpg");
    Choose(target, 1);
    QTest::mouseClick(FormMain->BtnSave, Qt::LeftButton);
    ASSERT_EQ(Errors.Messages.size(), 1u);
    EXPECT_EQ(Errors.Messages[0], "无法创建文件 " + target + ".");
    ExpectState(before);
    // A save into a missing folder fails without creating that folder.
    EXPECT_FALSE(std::filesystem::exists(Path("no-such-folder")));
}

// A picture resized to nothing in one direction: no file can hold it.
TEST_F(OpenSave, AnEmptyPictureIsRefusedAndNothingIsWritten) {
    // A 0 × 5 picture. The BMP save (index 2) runs first, so its message comes first.
    FormMain->ImgMain->SetBitmap(TBitmap(0, 5));
    const TState before = State();
    Choose(Path("empty"), 2);
    QTest::mouseClick(FormMain->BtnSave, Qt::LeftButton);
    Choose(Path("empty"), 1);
    QTest::mouseClick(FormMain->BtnSave, Qt::LeftButton);
    ASSERT_EQ(Errors.Messages.size(), 2u);
    EXPECT_EQ(Errors.Messages[0], ErrorBoxText("图像为空 (0 × 5)，无法保存为 BMP 文件"));
    EXPECT_EQ(Errors.Messages[1], ErrorBoxText("图像为空 (0 × 5)，无法保存为 JPEG 文件"));
    // Neither failed save leaves even an empty file.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path().toStdString()));
    ExpectState(before);
}

TEST_F(OpenSave, CancelledSaveWritesNothing) {
    runner.cancel = true;
    FormMain->BtnSaveClick();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path().toStdString()));
    EXPECT_TRUE(Errors.Messages.empty());
}

}  // namespace

namespace {

TEST_F(OpenSave, ShortcutsRunOpenAndSave) {
    FormMain->show();
    FormMain->activateWindow();
    // Shortcuts reach the buttons only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormMain));
    const TBitmap photo = Patterned(300, 200, 5);
    SavePicture(photo, Path("small.bmp"), TImageFormat::Bmp);
    Choose(Path("small.bmp"));
    // A button's shortcut clicks it the way a user sees it: animated, a
    // moment later.
    QTest::keyClick(FormMain, Qt::Key_O, Qt::ControlModifier);
    // The shortcut's click happens later, so the test polls for up to 2000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Working().SamePixels(photo); }, 2000));
    // 300 × 200 fits unscaled and is centred: (644 - 300) / 2 = 172 and (515 - 200) / 2 = 157.5,
    // which gives 157.
    EXPECT_EQ(FormMain->ImgMain->geometry(), QRect(172, 157, 300, 200));

    Choose(Path("copy"), 2);
    QTest::keyClick(FormMain, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(Path("copy.bmp")); }, 2000));
    EXPECT_TRUE(LoadPicture(Path("copy.bmp")).SamePixels(photo));
}

}  // namespace
