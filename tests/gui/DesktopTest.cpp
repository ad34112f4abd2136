// What the program does on a desktop: photos opened upright with their
// metadata kept on saving, Qt's texts in Chinese, a file named on the
// command line or dropped on the window, the question before losing
// changes, dialogs owned by the main window with Enter and Escape, the
// error box, and the help page's pictures.
#include "../core/CodecTestSupport.h"
#include "../core/PhotoTestSupport.h"
#include "GuiFixture.h"

#include "BmpCodec.h"
#include "ImageFile.h"
#include "JpegCodec.h"
#include "PhotoFile.h"
#include "UnitAdjust.h"
#include "UnitResize.h"
#include "UnitRotate.h"
#include "UnitSharpen.h"
#include "UnitSmooth.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <filesystem>
#include <memory>

using namespace codectest;
using namespace phototest;

namespace {

// Chooses a preset file in the Open and Save dialogs, or cancels.
class TPresetRunner : public IPictureDialogRunner {
public:
    // Counts every run. An empty fileName acts as a cancelled dialog and returns false without
    // touching the dialog; otherwise the preset name and filter are written in and accepted.
    bool Run(TPictureDialog& dialog, QWidget*) override {
        ++runs;
        if (fileName.isEmpty()) return false;
        dialog.FileName = fileName;
        dialog.FilterIndex = filterIndex;
        return true;
    }
    QString fileName;
    // In the tests below, 1 produces a .jpg file and 2 a .bmp file, each with the extension added
    // to a name given without one.
    int filterIndex = 1;
    int runs = 0;
};

class Desktop : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Installed after the base set-up and restored before the base tear-down, in reverse
        // order, so later tests get back the runner that was there before.
        previousRunner_ = SetPictureDialogRunner(&runner);
    }
    void TearDown() override {
        SetPictureDialogRunner(previousRunner_);
        ProgramTest::TearDown();
    }
    void OpenThroughTheDialog(const std::string& path) {
        runner.fileName = QString::fromStdString(path);
        // Clicking Open runs the preset runner in place of a real file dialog.
        QTest::mouseClick(FormMain->BtnOpen, Qt::LeftButton);
    }
    void SaveThroughTheDialog(const std::string& path, int filterIndex) {
        runner.fileName = QString::fromStdString(path);
        runner.filterIndex = filterIndex;
        QTest::mouseClick(FormMain->BtnSave, Qt::LeftButton);
    }

    TPresetRunner runner;
    TTempDir dir;

private:
    IPictureDialogRunner* previousRunner_ = nullptr;
};

TEST_F(Desktop, OpenShowsEveryOrientationUprightAndRefits) {
    // Each case gives an orientation value, the quadrant layout expected once upright, and whether
    // upright swaps width and height.
    for (const TOrientationCase& c : kOrientationCases) {
        SCOPED_TRACE("Orientation " + std::to_string(c.orientation));
        // In the 644 by 515 panel, a swapped 1200 by 1600 picture gets height 515 and width 515 *
        // 1200 / 1600 = 386, at x = (644 - 386) / 2 = 129. An unswapped one gets 644 by 483 at y =
        // (515 - 483) / 2 = 16.
        const std::string path = dir / ("photo" + std::to_string(c.orientation) + ".jpg");
        // The four quadrants differ, so the layout Quadrants reads after opening shows which
        // rotation or mirroring was applied.
        WriteBytes(path, EncodeJpeg(QuadrantPicture(1600, 1200), 85));
        SetExif(path, {{"Exif.Image.Orientation", std::to_string(c.orientation)}});
        OpenThroughTheDialog(path);
        ASSERT_TRUE(Errors.Messages.empty()) << Errors.Messages[0];
        EXPECT_EQ(Quadrants(Working()), c.upright);
        // Opening resets the undo copy to the opened picture.
        EXPECT_TRUE(BmpUndo.SamePixels(Working()));
        // A portrait fits as a portrait, a landscape as a landscape.
        EXPECT_EQ(FormMain->ImgMain->geometry(), c.swaps ? QRect(129, 0, 386, 515) : QRect(0, 16, 644, 483));
    }
}

TEST_F(Desktop, SaveKeepsTheOpenedPhotosMetadataUntilTheNextOpen) {
    // The profile is embedded at encoding; after the save it is compared byte for byte.
    const std::vector<std::uint8_t> profile = FakeIccProfile(5000);
    const std::string phone = dir / "phone.jpg";
    WriteBytes(phone, EncodeJpeg(QuadrantPicture(64, 32), 85, {{}, profile}));
    SetExif(phone, {{"Exif.Image.Orientation", "6"}, {"Exif.Image.Make", "VT"}, {"Exif.Photo.DateTimeOriginal", "2024:05:01 10:20:30"}});
    OpenThroughTheDialog(phone);
    // Only the pixels are replaced; the metadata taken from the opened file must survive this.
    FormMain->ImgMain->SetBitmap(Patterned(32, 64, 4));  // an operation changed it

    SaveThroughTheDialog(dir / "kept", 1);
    ASSERT_TRUE(Errors.Messages.empty()) << Errors.Messages[0];
    EXPECT_EQ(ReadIccWithLibjpeg(dir / "kept.jpg"), profile);
    const Exiv2::ExifData exif = ReadExif(dir / "kept.jpg");
    EXPECT_EQ(Tag(exif, "Exif.Image.Make"), "VT");
    EXPECT_EQ(Tag(exif, "Exif.Photo.DateTimeOriginal"), "2024:05:01 10:20:30");
    // The pixels were turned upright on opening, so the saved orientation is 1, while the make and
    // capture tags are copied unchanged.
    EXPECT_EQ(Tag(exif, "Exif.Image.Orientation"), "1");

    // Saved as BMP: the BMP writer's bytes alone.
    SaveThroughTheDialog(dir / "kept", 2);
    // The file must equal the BMP encoder's output for the working image exactly, so nothing else
    // is written into it.
    EXPECT_EQ(ReadBytes(dir / "kept.bmp"), EncodeBmp(Working()));

    // The next Open replaces the metadata: a BMP brings none, and its JPEG is
    // the plain encoder's (cjpeg's) bytes.
    const TBitmap plain = TestPicture(50, 40, 2);
    WriteBytes(dir / "plain.bmp", EncodeBmp(plain));
    OpenThroughTheDialog(dir / "plain.bmp");
    SaveThroughTheDialog(dir / "plain", 1);
    // After opening a BMP, which carries no metadata, a JPEG save must match a plain encode at
    // quality 85 byte for byte.
    EXPECT_EQ(ReadBytes(dir / "plain.jpg"), EncodeJpeg(plain, 85));
}

TEST_F(Desktop, QtsOwnTextsAreChinese) {
    ASSERT_TRUE(InstallChineseTranslation());
    // QPlatformTheme is the translation context in which Qt looks up its standard button texts.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velumio"), QStringLiteral("x"), QMessageBox::Ok);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
}

TEST_F(Desktop, FileNamedOnTheCommandLineOpensAsOpenWould) {
    const TBitmap sample = Working();
    // Only the program name is given, so nothing is opened.
    OpenStartupFile({QStringLiteral("velumio")});
    EXPECT_TRUE(Working().SamePixels(sample)) << "no file named: the sample stays";

    OpenStartupFile({QStringLiteral("velumio"), QString::fromStdString(dir / "missing.jpg")});
    ASSERT_EQ(Errors.Messages.size(), 1u);
    // A missing file gives exactly one error, naming the path and ending in a period, and leaves
    // the working image as it was.
    EXPECT_EQ(Errors.Messages[0], "无法打开文件 " + (dir / "missing.jpg") + ".");
    EXPECT_TRUE(Working().SamePixels(sample));

    const TBitmap photo = Patterned(1200, 1600, 6);
    WriteBytes(dir / "p.bmp", EncodeBmp(photo));
    OpenStartupFile({QStringLiteral("velumio"), QString::fromStdString(dir / "p.bmp")});
    EXPECT_TRUE(Working().SamePixels(photo));
    // A start-up open behaves as Open does: the undo copy is reset and the portrait is fitted at
    // (129, 0, 386, 515).
    EXPECT_TRUE(BmpUndo.SamePixels(photo));
    EXPECT_EQ(FormMain->ImgMain->geometry(), QRect(129, 0, 386, 515));
}

TEST_F(Desktop, DroppedPictureOpensAndOtherFilesAreRefused) {
    const TBitmap photo = Patterned(300, 200, 8);
    WriteBytes(dir / "drop.BMP", EncodeBmp(photo));
    // The .png file holds BMP bytes, so refusing it shows the check goes by the name's extension.
    // Accepting .BMP shows that letter case does not matter.
    WriteBytes(dir / "drop.png", EncodeBmp(photo));
    auto dragEnter = [](const QString& path) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FormMain, &enter);
        // Whether the form accepts the enter event decides whether a drop would be offered.
        return enter.isAccepted();
    };
    EXPECT_FALSE(dragEnter(QString::fromStdString(dir / "drop.png")));
    EXPECT_TRUE(dragEnter(QString::fromStdString(dir / "drop.BMP")));

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "drop.BMP"))});
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(FormMain, &drop);
    EXPECT_TRUE(Working().SamePixels(photo));
    // The 300 by 200 picture fits unscaled and is centred: (644 - 300) / 2 = 172 and (515 - 200) /
    // 2 = 157 with integer halving.
    EXPECT_EQ(FormMain->ImgMain->geometry(), QRect(172, 157, 300, 200));
}

TEST_F(Desktop, ClosingAfterAChangeAsksWhetherToSave) {
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    // Closing the main window must not end the application between cases; the old setting is
    // restored at the end.
    QApplication::setQuitOnLastWindowClosed(false);
    struct TCase {
        const char* name;
        bool change;
        TSaveAnswer answer;
        const char* saveAs;  // nullptr: the Save dialog is cancelled
        // asked means a save question is expected; closes means close() succeeds and the window
        // hides; saved means closing.bmp is written.
        bool asked, closes, saved;
    };
    const TCase cases[] = {
        {"unchanged", false, TSaveAnswer::Cancel, nullptr, false, true, false},
        {"cancel", true, TSaveAnswer::Cancel, nullptr, true, false, false},
        {"don't save", true, TSaveAnswer::DontSave, nullptr, true, true, false},
        {"save", true, TSaveAnswer::Save, "closing", true, true, true},
        {"save, then its dialog cancelled", true, TSaveAnswer::Save, nullptr, true, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh forms for each case, so no change or answer carries over from the case before.
        DestroyForms();
        CreateForms();
        Errors.Questions.clear();
        FormMain->show();
        const TBitmap changed = Patterned(80, 60, 9);
        if (c.change) FormMain->ImgMain->SetBitmap(changed);
        Errors.Answer = c.answer;
        runner.fileName = c.saveAs ? QString::fromStdString(dir / c.saveAs) : QString();
        // Filter 2 saves as BMP, so an accepted save writes closing.bmp.
        runner.filterIndex = 2;
        // Removed first so that the existence check reflects this case alone.
        std::filesystem::remove(dir / "closing.bmp");

        // close() returns whether the window really closed. A Cancel answer, or a Save whose file
        // dialog is cancelled, keeps the window open.
        EXPECT_EQ(FormMain->close(), c.closes);
        EXPECT_EQ(FormMain->isVisible(), !c.closes);
        ASSERT_EQ(Errors.Questions.size(), c.asked ? 1u : 0u);
        if (c.asked) EXPECT_EQ(Errors.Questions[0], "图像已修改，是否保存？");
        EXPECT_EQ(std::filesystem::exists(dir / "closing.bmp"), c.saved);
        if (c.saved) EXPECT_TRUE(LoadPicture(dir / "closing.bmp").SamePixels(changed));
    }

    // Saved since the change, or changed back: nothing to ask.
    DestroyForms();
    CreateForms();
    Errors.Questions.clear();
    FormMain->show();
    FormMain->ImgMain->SetBitmap(Patterned(80, 60, 9));
    // Saving after the change clears the need to ask, so the close that follows succeeds.
    SaveThroughTheDialog(dir / "first", 2);
    EXPECT_TRUE(FormMain->close());
    DestroyForms();
    CreateForms();
    FormMain->show();
    FormMain->ImgMain->SetBitmap(Patterned(80, 60, 9));
    // Undo restores the opened picture, so the image counts as unchanged again.
    FormMain->BtnUndoClick();
    EXPECT_TRUE(FormMain->close());
    // Questions was cleared only once, before both closes, so this checks that neither close
    // asked.
    EXPECT_TRUE(Errors.Questions.empty());
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
}

// The five dialogs in start-up order.
std::vector<TForm*> Dialogs() { return {FormSmooth, FormRotate, FormResize, FormAdjust, FormSharpen}; }

QPushButton* ButtonWithText(QWidget& form, const char* text) {
    for (QPushButton* b : form.findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(text)) return b;
    return nullptr;
}

TEST_F(Desktop, DialogsAreModelessToolWindowsOfTheMainWindow) {
    // MainForm() must return the main window, which has no owner and is a plain top-level window.
    EXPECT_EQ(MainForm(), FormMain);
    EXPECT_EQ(FormMain->Owner(), nullptr);
    EXPECT_EQ(FormMain->windowType(), Qt::Window);
    FormMain->show();
    for (TForm* dialog : Dialogs()) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        EXPECT_EQ(dialog->Owner(), FormMain);
        EXPECT_EQ(dialog->parentWidget(), FormMain);
        EXPECT_EQ(dialog->windowType(), Qt::Tool);
        dialog->Show();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->isWindow());
        // The dialog stays modeless: showing it leaves no active modal widget.
        EXPECT_FALSE(dialog->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // What window managers keep above the main window and minimise with it.
        ASSERT_NE(dialog->windowHandle(), nullptr);
        EXPECT_EQ(dialog->windowHandle()->transientParent(), FormMain->windowHandle());
    }
}

TEST_F(Desktop, EnterClicksTheFocusedButtonAndEscapeCancelsADialog) {
    FormMain->show();
    FormMain->BtnSmooth->setFocus();
    // Return on the focused main-window button must act as a click.
    QTest::keyClick(FormMain->BtnSmooth, Qt::Key_Return);
    EXPECT_TRUE(FormSmooth->isVisible()) << "Enter on 光滑 shows its dialog";

    // Escape closes each dialog the way Cancel does: hidden, image unchanged.
    const TBitmap before = Working();
    for (TForm* dialog : Dialogs()) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->Show();
        // Escape must hide the dialog without applying anything, so the working image stays as
        // before.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(Working().SamePixels(before));
    }
    EXPECT_TRUE(FormMain->isVisible()) << "Escape never closes the main window";
    QTest::keyClick(FormMain, Qt::Key_Escape);
    EXPECT_TRUE(FormMain->isVisible());

    // Enter on the focused button of a dialog: Cancel hides, OK applies.
    FormSmooth->Show();
    FormSmooth->BtnCancel->setFocus();
    // Keypad Enter, marked by KeypadModifier, must act like Return on the focused Cancel button.
    QTest::keyClick(FormSmooth->BtnCancel, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(FormSmooth->isVisible());
    EXPECT_TRUE(Working().SamePixels(before));
    FormSmooth->Show();
    FormSmooth->BtnOK->setFocus();
    QTest::keyClick(FormSmooth->BtnOK, Qt::Key_Return);
    EXPECT_FALSE(FormSmooth->isVisible());
    // OK applies smoothing to the working image and keeps the earlier picture in BmpUndo.
    EXPECT_FALSE(Working().SamePixels(before)) << "smoothed";
    EXPECT_TRUE(BmpUndo.SamePixels(before));
}

TEST_F(Desktop, UndoButtonIsNotLeftPressedWhenAModalWindowTakesTheRelease) {
    FormMain->show();
    FormMain->ImgMain->SetBitmap(Patterned(40, 30, 1));
    const TBitmap changed = Working();
    TImgBtn& undo = *FormMain->BtnUndo;
    // Tells which of the button's pictures is shown by comparing pixels with PicDown and then
    // PicUp; anything else counts as the plain Pic.
    auto shown = [&undo]() -> std::string {
        const TBitmap& b = std::as_const(undo).Picture().Bitmap();
        return b.SamePixels(undo.PicDown().Bitmap()) ? "PicDown" : b.SamePixels(undo.PicUp().Bitmap()) ? "PicUp" : "Pic";
    };
    // Pressing inside the button shows PicDown but does not click yet.
    QTest::mousePress(&undo, Qt::LeftButton, {}, QPoint(19, 15));
    ASSERT_EQ(shown(), "PicDown");
    {
        // A modal window (what Ctrl+O opens) appears while the button is held.
        QDialog modal(FormMain);
        modal.setModal(true);
        modal.show();
        QApplication::processEvents();
        // Once the modal window is up, the button must fall back to the plain picture.
        EXPECT_EQ(shown(), "Pic") << "the modal window has the pointer now";
        modal.hide();
    }
    EXPECT_NE(shown(), "PicDown");
    // The release never reaches the button, so no undo runs and the working image keeps the
    // changed pixels.
    EXPECT_TRUE(Working().SamePixels(changed)) << "a lost release is no click";
    // The next full click works as ever.
    QTest::mouseClick(&undo, Qt::LeftButton, {}, QPoint(19, 15));
    // A full press and release undoes, bringing the working image back to BmpUndo.
    EXPECT_TRUE(Working().SamePixels(BmpUndo));
    EXPECT_EQ(shown(), "PicUp");
}

TEST_F(Desktop, ErrorBoxIsOwnedByAndCentredOnTheMainWindowAndShowsItsCaption) {
    FormMain->show();
    // The box is owned by this unique_ptr and deleted at the end of the test. The test expects
    // NewMessageBox to give it the main window as parent and a fixed title.
    std::unique_ptr<QMessageBox> box(NewMessageBox(QMessageBox::Critical, QStringLiteral("位图图像无效.")));
    box->setStandardButtons(QMessageBox::Ok);
    EXPECT_EQ(box->parentWidget(), FormMain);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Velumio"));
    box->show();
    QApplication::processEvents();
    // The caption plus the title bar's icon and close button.
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->windowTitle()) + 64);
    const QPoint offset = box->geometry().center() - FormMain->geometry().center();
    // The two centres may differ by at most 40 pixels, counting x and y together.
    EXPECT_LE(offset.manhattanLength(), 40) << offset.x() << "," << offset.y();
    box->hide();
}

TEST_F(Desktop, HelpPageShowsAPictureOfEveryWindow) {
    QFile page(QStringLiteral(VELUMIO_BINARY_DIR "/src/help.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << "the build puts help.html beside the program";
    const QString html = QString::fromUtf8(page.readAll());
    // Every picture the page shows exists...
    QStringList pictures;
    // Captures each img tag's src value as written in the page, a path relative to the build's src
    // directory.
    for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("<img src=\"([^\"]+)\"")).globalMatch(html))
        pictures << m.captured(1);
    for (const QString& picture : pictures)
        EXPECT_TRUE(QFile::exists(QStringLiteral(VELUMIO_BINARY_DIR "/src/") + picture)) << picture.toStdString();
    // ...and every window the program creates has one, taken from the real window.
    for (TForm* form : std::vector<TForm*>{FormMain, FormSmooth, FormRotate, FormResize, FormAdjust, FormSharpen}) {
        // Each form's picture is named help/, then its object name, then .png.
        const QString picture = QStringLiteral("help/") + form->objectName() + QStringLiteral(".png");
        EXPECT_TRUE(pictures.contains(picture)) << picture.toStdString();
        const QImage image(QStringLiteral(VELUMIO_BINARY_DIR "/src/") + picture);
        // The picture must have the form's client size, which is what size() returns.
        EXPECT_EQ(image.size(), form->size()) << picture.toStdString();
    }
    // Every command of the main window is explained.
    for (QPushButton* button : FormMain->findChildren<QPushButton*>())
        EXPECT_TRUE(html.contains(button->text())) << button->text().toStdString();
}

}  // namespace
