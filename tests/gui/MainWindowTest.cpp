// The main window after start-up: its controls, placement, Undo, Help, the
// skin and the fonts.
#include "GuiFixture.h"
#include "PanelFitting.h"
#include "Skin.h"
#include "UnitAdjust.h"
#include "UnitResize.h"
#include "UnitRotate.h"
#include "UnitSharpen.h"
#include "UnitSmooth.h"

#include <QDesktopServices>
#include <QTextBrowser>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// Widths up to 800, and 0, place the window at (4, 2); from 801 on it goes to (160, 80), so 800 is
// the last width that gets the small placement.
TEST(MainWindowPlace, ScreenWidthDecides) {
    const std::pair<int, TWindowPlace> cases[] = {
        {640, {4, 2}}, {800, {4, 2}}, {801, {160, 80}}, {1920, {160, 80}}, {0, {4, 2}}};
    for (const auto& [width, place] : cases) EXPECT_EQ(MainWindowPlace(width), place) << width;
}

using MainWindow = ProgramTest;

// ProgramTest creates the forms afresh for every test, so these values are exactly what start-up
// sets.
TEST_F(MainWindow, StartUpArrangesTheWindowAndTakesTheFirstSnapshot) {
    EXPECT_EQ(FormMain->windowTitle(), "Velumio");
    EXPECT_EQ(FormMain->Width(), 780);
    EXPECT_EQ(FormMain->Height(), 560);
    // Equal minimum and maximum sizes keep the user from resizing the window, and the maximise
    // button is removed too.
    EXPECT_EQ(FormMain->minimumSize(), FormMain->maximumSize()) << "fixed size";
    EXPECT_FALSE(FormMain->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Left and Top are compared with what MainWindowPlace gives for the primary screen, so the
    // test holds at any screen width.
    const TWindowPlace place = MainWindowPlace(QGuiApplication::primaryScreen()->geometry().width());
    EXPECT_EQ(FormMain->Left(), place.Left);
    EXPECT_EQ(FormMain->Top(), place.Top);

    // The panels sit side by side one pixel from the top: FlatPanel1 ends at x 120 where
    // FlatPanel2 begins, and 120 + 644 = 764.
    EXPECT_EQ(FormMain->FlatPanel1->geometry(), QRect(0, 1, 120, 515));
    EXPECT_EQ(FormMain->FlatPanel2->geometry(), QRect(120, 1, 644, 515));
    EXPECT_EQ(FormMain->FlatPanel1->Color(), QColor(214, 214, 173));
    EXPECT_EQ(FormMain->FlatPanel2->Color(), QColor(192, 192, 192));
    for (TFlatPanel* panel : {FormMain->FlatPanel1, FormMain->FlatPanel2}) {
        EXPECT_EQ(panel->ColorHighLight(), QColor(255, 128, 0));
        EXPECT_EQ(panel->ColorShadow(), QColor(255, 128, 0));
    }

    // The sample portrait, unscaled: its lowest 14 rows lie below the panel.
    EXPECT_EQ(FormMain->ImgMain->geometry(), QRect(104, 0, 433, 529));
    EXPECT_TRUE(FormMain->ImgMain->Stretch());
    const TBitmap sample = SampleFromSource();
    ASSERT_EQ(sample.Width(), 433);
    // The shown bitmap, the opened copy and the undo snapshot all start equal to the sample as the
    // program's own reader decodes it.
    EXPECT_TRUE(Working().SamePixels(sample));
    EXPECT_TRUE(BmpOpen.SamePixels(sample));
    EXPECT_TRUE(BmpUndo.SamePixels(sample));

    EXPECT_FALSE(FormMain->rect().intersects(FormMain->ImgFuzhu->geometry())) << "ImgFuzhu is never seen";
    // x 808 is past the window's 780-pixel width, which is why the check above finds no overlap.
    EXPECT_EQ(FormMain->ImgFuzhu->pos(), QPoint(808, 16));
}

TEST_F(MainWindow, CommandColumn) {
    // Unlike the push buttons below, Undo is an image button, and it too sits on FlatPanel1.
    EXPECT_EQ(FormMain->BtnUndo->geometry(), QRect(32, 48, 38, 30));
    EXPECT_EQ(FormMain->BtnUndo->toolTip(), "撤销");
    EXPECT_EQ(FormMain->BtnUndo->parentWidget(), FormMain->FlatPanel1);
    // Three different 38 x 30 pictures, the resting one shown.
    const TImgBtn& undo = *FormMain->BtnUndo;
    for (const TPicture* p : {&undo.Pic(), &undo.PicUp(), &undo.PicDown()})
        EXPECT_EQ(QSize(p->Width(), p->Height()), QSize(38, 30));
    EXPECT_FALSE(undo.Pic().Bitmap().SamePixels(undo.PicUp().Bitmap()));
    EXPECT_FALSE(undo.PicUp().Bitmap().SamePixels(undo.PicDown().Bitmap()));
    EXPECT_TRUE(undo.Picture().Bitmap().SamePixels(undo.Pic().Bitmap()));

    // Each push button is 70 x 25 at x 16, stacked 32 pixels apart from top 88 down to 312.
    const std::tuple<QPushButton*, const char*, int> buttons[] = {
        {FormMain->BtnOpen, "打开", 88},    {FormMain->BtnSave, "保存", 120},  {FormMain->BtnSmooth, "光滑", 152},
        {FormMain->BtnSharpen, "锐化", 184}, {FormMain->BtnAdjust, "调整", 216}, {FormMain->BtnRotate, "旋转", 248},
        {FormMain->ButResize, "大小", 280},  {FormMain->BtnHelp, "帮助", 312},
    };
    for (const auto& [button, text, top] : buttons) {
        EXPECT_EQ(button->text(), QString::fromUtf8(text));
        EXPECT_EQ(button->geometry(), QRect(16, top, 70, 25)) << text;
        EXPECT_EQ(button->parentWidget(), FormMain->FlatPanel1);
    }

    // Focus order: Open, Save, Smooth, Rotate, Adjust, Help, Resize, Sharpen.
    const std::vector<QWidget*> expected = {FormMain->BtnOpen,   FormMain->BtnSave, FormMain->BtnSmooth,
                                            FormMain->BtnRotate, FormMain->BtnAdjust, FormMain->BtnHelp,
                                            FormMain->ButResize, FormMain->BtnSharpen};
    // Walks the focus chain from BtnOpen, keeping only push buttons, until the chain returns to
    // BtnOpen; the loop also stops once 20 buttons have been collected.
    std::vector<QWidget*> order;
    QWidget* w = FormMain->BtnOpen;
    do {
        if (qobject_cast<QPushButton*>(w)) order.push_back(w);
        w = w->nextInFocusChain();
    } while (w != FormMain->BtnOpen && order.size() < 20);
    EXPECT_EQ(order, expected);
}

// In the six forms every push button and window title must have each of its characters in its
// font, and every button font is 12 pixels.
TEST_F(MainWindow, TextsUseTheProgramFontWithChineseGlyphs) {
    const QFont font = ProgramFont();
    EXPECT_EQ(font.pixelSize(), 12);
    for (TForm* form : std::initializer_list<TForm*>{FormMain, FormSmooth, FormRotate, FormResize, FormAdjust, FormSharpen}) {
        for (QPushButton* button : form->findChildren<QPushButton*>()) {
            const QFontMetrics metrics(button->font());
            for (QChar c : button->text()) EXPECT_TRUE(metrics.inFont(c)) << button->text().toStdString();
            EXPECT_EQ(button->font().pixelSize(), 12);
        }
        const QFontMetrics title(form->font());
        for (QChar c : form->windowTitle()) EXPECT_TRUE(title.inFont(c));
    }
}

// Clicks the undo button with real mouse events.
void ClickUndo() {
    TImgBtn* undo = FormMain->BtnUndo;
    // A real press and release at (19, 15), the middle of the 38 x 30 button, goes through the
    // button's own mouse handling instead of calling BtnUndoClick.
    QTest::mouseClick(undo, Qt::LeftButton, {}, QPoint(19, 15));
}

// Right after start-up the snapshot equals what is shown, so Undo changes nothing and does no
// fitting.
TEST_F(MainWindow, UndoRightAfterStartUpAndTwiceInARow) {
    FormMain->show();
    const TBitmap sample = SampleFromSource();
    ClickUndo();
    EXPECT_TRUE(Working().SamePixels(sample));
    EXPECT_EQ(FormMain->ImgMain->geometry(), QRect(104, 0, 433, 529)) << "no fitting";

    // An operation of the same size: snapshot, then replace.
    BmpUndo = Working();
    // The replacement keeps the sample's 433 x 529 size, so Undo has nothing to refit and the
    // geometry must stay as it was.
    FormMain->ImgMain->SetBitmap(Patterned(433, 529));
    ClickUndo();
    EXPECT_TRUE(Working().SamePixels(sample));
    ClickUndo();
    EXPECT_TRUE(Working().SamePixels(sample));
    EXPECT_TRUE(BmpUndo.SamePixels(sample)) << "Undo never changes the snapshot";
    EXPECT_EQ(FormMain->ImgMain->geometry(), QRect(104, 0, 433, 529));
    EXPECT_TRUE(Errors.Messages.empty());
}

// Undo fits the box to the snapshot's 433 x 529 whatever the current size; the expected 421 x 515
// matches the 529 rows filling the panel's 515, with 433 x 515 / 529 ≈ 421.5 giving the width.
TEST_F(MainWindow, UndoRefitsWhenTheSnapshotHasAnotherSize) {
    // As a quarter turn or a resize leaves things: the box fitted for the
    // current picture, the snapshot the 433 x 529 sample.
    const QSize current[] = {{529, 433}, {600, 529}, {433, 300}};  // both sides differ, only the width, only the height
    for (const QSize& size : current) {
        BmpUndo = SampleFromSource();
        // The box is fitted for the current size first, as the operation would leave it, so Undo
        // starts from a different geometry each time.
        FitImageToPanel(*FormMain->FlatPanel2, *FormMain->ImgMain, size.width(), size.height());
        FormMain->ImgMain->SetBitmap(Patterned(size.width(), size.height()));
        const QRect fitted = FormMain->ImgMain->geometry();
        // Called directly; ClickUndo covers the path through the button.
        FormMain->BtnUndoClick();
        EXPECT_TRUE(Working().SamePixels(SampleFromSource()));
        EXPECT_EQ(FormMain->ImgMain->geometry(), QRect(111, 0, 421, 515))
            << size.width() << " x " << size.height() << " was fitted at " << fitted.x() << "," << fitted.y();
    }
}

TEST_F(MainWindow, ClosingTheMainWindowEndsTheProgram) {
    // With a dialog still open, so that it is the main window's close and
    // not the last window's that ends the message loop.
    FormMain->show();
    FormSmooth->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormSmooth));
    bool timedOut = false;
    // The close is queued, so it runs only once exec has started the loop it must end.
    QTimer::singleShot(0, FormMain, [] { FormMain->close(); });
    // A five-second guard ends the loop with code 3 if the close does not, so a failure shows as
    // timedOut and a non-zero code rather than a hung test.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(3);
    });
    guard.start(5000);
    const int code = QCoreApplication::exec();
    EXPECT_FALSE(timedOut) << "the message loop went on after the main window closed";
    EXPECT_EQ(code, 0);
    // Checked after exec returns: closing the main window has already released its bitmaps.
    EXPECT_TRUE(BmpUndo.Empty()) << "closing frees the main window's bitmaps";
    EXPECT_TRUE(BmpOpen.Empty());
}

TEST_F(MainWindow, CtrlZUndoes) {
    FormMain->show();
    FormMain->activateWindow();
    // The window must be active before the key click, or Ctrl+Z may not reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormMain));
    BmpUndo = Working();
    FormMain->ImgMain->SetBitmap(Patterned(433, 529));
    QTest::keyClick(FormMain, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Working().SamePixels(SampleFromSource()));
}

TEST_F(MainWindow, PictureDialogsStartWithTheirFiltersAndFirstFileType) {
    EXPECT_EQ(FormMain->OpenPictureDialog1.Filter,
              "所有文件 (*.jpg;*.bmp)|*.jpg;*.bmp|位图 (*.bmp)|*.bmp|JPEG 图像文件 (*.jpg)|*.jpg");
    EXPECT_EQ(FormMain->SavePictureDialog1.Filter, "JPEG 图像文件 (*.jpg)|*.jpg|位图 (*.bmp)|*.bmp");
    EXPECT_EQ(FormMain->OpenPictureDialog1.FilterIndex, 1);
    EXPECT_EQ(FormMain->SavePictureDialog1.FilterIndex, 1);
    // QtNameFilters keeps each description and drops its pattern, turning the semicolons inside it
    // into spaces.
    EXPECT_EQ(QtNameFilters(FormMain->OpenPictureDialog1.Filter),
              (QStringList{"所有文件 (*.jpg *.bmp)", "位图 (*.bmp)", "JPEG 图像文件 (*.jpg)"}));
    EXPECT_EQ(QtNameFilters(FormMain->SavePictureDialog1.Filter), (QStringList{"JPEG 图像文件 (*.jpg)", "位图 (*.bmp)"}));
}

// Stands in for the desktop's file handler; setUrlHandler calls its Open slot by name, which is
// why it needs Q_OBJECT and the moc include at the end.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

TEST_F(MainWindow, HelpOpensTheHelpPageWithTheDesktopsViewer) {
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    QTest::mouseClick(FormMain->BtnHelp, Qt::LeftButton);
    // Unset right after the click so later tests fall back to the platform's own handling.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/help.html"));
    // When a handler takes the URL, HelpBrowser stays null.
    EXPECT_EQ(FormMain->HelpBrowser, nullptr) << "a viewer took it: no window of the program's own";
    EXPECT_TRUE(Errors.Messages.empty());
}

TEST_F(MainWindow, HelpWithoutAViewerShowsThePageInAWindowOfItsOwn) {
    // The offscreen platform has no desktop services: openUrl fails.
    QTest::mouseClick(FormMain->BtnHelp, Qt::LeftButton);
    ASSERT_NE(FormMain->HelpBrowser, nullptr);
    EXPECT_TRUE(FormMain->HelpBrowser->isVisible());
    EXPECT_TRUE(FormMain->HelpBrowser->isWindow());
    EXPECT_EQ(FormMain->HelpBrowser->parentWidget(), FormMain) << "closes with the main window";
    EXPECT_EQ(FormMain->HelpBrowser->source(),
              QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/help.html"));
    // A second Help reuses the window.
    QTextBrowser* first = FormMain->HelpBrowser;
    FormMain->HelpBrowser->hide();
    QTest::mouseClick(FormMain->BtnHelp, Qt::LeftButton);
    EXPECT_EQ(FormMain->HelpBrowser, first);
    EXPECT_TRUE(first->isVisible());
}

// SkinStart returns false and leaves the style sheet empty both for a missing file and for a
// folder path.
TEST(Skin, MissingFileLeavesTheWindowsUnskinned) {
    qApp->setStyleSheet(QString());
    EXPECT_FALSE(SkinStart(QStringLiteral("/nonexistent/spring.urf")));
    EXPECT_FALSE(SkinStart(QStringLiteral(VELUMIO_SOURCE_DIR "/resources")));  // a folder
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

// Global because the message handler is a plain function with nowhere else to keep state.
QStringList styleWarnings;
// Keeps only messages mentioning style or parse; while it is installed it replaces the previous
// handler, so every other message is dropped.
void CatchStyleWarnings(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (text.contains("style", Qt::CaseInsensitive) || text.contains("parse", Qt::CaseInsensitive))
        styleWarnings << text;
}

TEST(Skin, ShippedSkinLoadsAndParses) {
    styleWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CatchStyleWarnings);
    EXPECT_TRUE(SkinStart(QStringLiteral(VELUMIO_SOURCE_DIR "/resources/spring.urf")));
    EXPECT_TRUE(qApp->styleSheet().contains("QPushButton"));
    {
        // Showing and grabbing the main window as well makes it polished and painted before the
        // forms are destroyed.
        CreateForms();  // polishing every widget parses the whole sheet
        FormMain->show();
        FormMain->grab();
        DestroyForms();
    }
    // The previous handler and an empty sheet are put back before the check, so a failure here
    // leaves later tests unaffected.
    qInstallMessageHandler(previous);
    qApp->setStyleSheet(QString());
    EXPECT_TRUE(styleWarnings.isEmpty()) << styleWarnings.join('\n').toStdString();
}

}  // namespace

#include "MainWindowTest.moc"
