// The image control, the flat progress bar and the form layer under the
// dialogs and the main window.
#include "FitRules.h"
#include "FlatProgressBar.h"
#include "Forms.h"
#include "GuiFixture.h"
#include "Image.h"

#include <QMouseEvent>
#include <QTest>

namespace {

// Reads the pixel at column x of row y from a bitmap with three bytes per pixel stored blue,
// green, red, so the bytes are reversed to build the QColor.
QColor SourceColor(const TBitmap& b, int x, int y) {
    const std::uint8_t* p = b.ScanLine(y) + 3 * x;
    return QColor(p[2], p[1], p[0]);
}

TEST(Image, StretchesByNearestNeighbourAndCachesTheResult) {
    // Just larger than the control, so every pixel shown is a choice.
    const int W = 647, H = 519;
    const TBitmap big = Patterned(W, H);
    TImage image;
    image.SetStretch(true);
    // The control is 644 by 515, so the 647 by 519 source loses 3 columns and 4 rows. The five
    // sampled points (the four corners and one inner point) each check which source pixel
    // NearestSourceIndex picks.
    image.setGeometry(0, 0, 644, 515);
    image.SetBitmap(big);
    image.show();
    // A picture holds the pixels it is given without copying them.
    EXPECT_EQ(std::as_const(image).Picture().Bitmap().Bits(), big.Bits());
    // Both reads go through the const Picture(). The write further down goes through the non-const
    // one, and the render count has to show that write.
    const TPicture copy = std::as_const(image).Picture();
    EXPECT_EQ(copy.Bitmap().Bits(), big.Bits());

    QImage shown = image.grab().toImage();
    ASSERT_EQ(shown.size(), QSize(644, 515));
    for (auto [x, y] : {std::pair{0, 0}, {643, 514}, {321, 100}, {643, 0}, {0, 514}}) {
        const int sx = NearestSourceIndex(x, 644, W), sy = NearestSourceIndex(y, 515, H);
        EXPECT_EQ(shown.pixelColor(x, y), SourceColor(big, sx, sy)) << x << "," << y;
    }
    // RenderCount counts how often the picture was reduced. A grab and a repaint at the same size
    // with the same pixels must reuse the cached result, so the count stays at this value.
    const int rendered = image.RenderCount();
    image.grab();
    image.repaint();
    EXPECT_EQ(image.RenderCount(), rendered) << "a repaint reduced the picture again";

    // A new size, new pixels, or a possible change through the picture's
    // bitmap each rebuild it once.
    image.resize(300, 200);
    shown = image.grab().toImage();
    EXPECT_EQ(shown.size(), QSize(300, 200));
    // Pixel (299, 199) is the last one of the 300 by 200 control and must come from the source's
    // last pixel, (646, 518).
    EXPECT_EQ(shown.pixelColor(299, 199), SourceColor(big, W - 1, H - 1));
    EXPECT_EQ(image.RenderCount(), rendered + 1);

    const std::uint8_t old = big.ScanLine(H - 1)[3 * (W - 1)];
    ASSERT_NE(old, 7);
    // Writes 7 into the first byte of the last pixel through the non-const picture; by
    // SourceColor's byte order that byte is blue. The test then expects the shown pixel to change
    // while the source and the earlier copy keep their old byte.
    image.Picture().Bitmap().ScanLine(H - 1)[3 * (W - 1)] = 7;
    shown = image.grab().toImage();
    EXPECT_EQ(shown.pixelColor(299, 199).blue(), 7);
    EXPECT_EQ(image.RenderCount(), rendered + 2);
    // The write went into the picture's own pixels only.
    EXPECT_EQ(big.ScanLine(H - 1)[3 * (W - 1)], old);
    EXPECT_EQ(copy.Bitmap().ScanLine(H - 1)[3 * (W - 1)], old);

    image.SetBitmap(Filled(10, 10, 1, 2, 3));
    shown = image.grab().toImage();
    // A 10 by 10 fill stretched to 300 by 200 is uniform, so any inner point will do. The expected
    // colour lists the three fill values in reverse order.
    EXPECT_EQ(shown.pixelColor(150, 100), QColor(3, 2, 1));
    EXPECT_EQ(image.RenderCount(), rendered + 3);
}

TEST(Image, UnstretchedShowsItsOwnSizeAndAutoSizeFollowsThePicture) {
    TImage image;
    image.setGeometry(0, 0, 20, 20);
    const TBitmap small = Patterned(5, 7);
    image.SetBitmap(small);
    image.show();
    const QImage shown = image.grab().toImage();
    // Unstretched, the 5 by 7 picture is drawn at its own size from the top-left corner, so
    // control pixel (4, 6) matches source pixel (4, 6).
    EXPECT_EQ(shown.pixelColor(4, 6), SourceColor(small, 4, 6));

    // Turning AutoSize on resizes the 20 by 20 control to the current picture at once, and each
    // later SetBitmap resizes it again.
    image.SetAutoSize(true);
    EXPECT_EQ(image.size(), QSize(5, 7));
    image.SetBitmap(Patterned(9, 3));
    EXPECT_EQ(image.size(), QSize(9, 3));
}

TEST(Image, ClickNeedsPressAndReleaseInside) {
    TImage image;
    image.setGeometry(0, 0, 20, 20);
    image.show();
    int clicks = 0;
    image.OnClick = [&] { ++clicks; };
    QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(&image, Qt::LeftButton, {}, QPoint(3, 3));
    // x = 30 lies outside the 20 by 20 control, so this press and release give no click. The lone
    // release further down must also give none, so this outside release has to clear the pressed
    // state.
    QTest::mouseRelease(&image, Qt::LeftButton, {}, QPoint(30, 3));
    EXPECT_EQ(clicks, 1) << "released outside";
    QTest::mouseClick(&image, Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(clicks, 1) << "right button";
    QTest::mouseRelease(&image, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(clicks, 1) << "a release without a press";
}

// Records the position the bar had whenever it was painted.
class TPaintLog : public QObject {
public:
    explicit TPaintLog(TFlatProgressBar* bar) : bar_(bar) { bar->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        // Returning false lets every paint event reach the bar as usual; the filter only records
        // the position.
        if (e->type() == QEvent::Paint) Positions.push_back(bar_->Position());
        return false;
    }
    std::vector<int> Positions;

private:
    TFlatProgressBar* bar_;
};

TEST(FlatProgressBar, PaintsAtOnceWhenPositionRises) {
    TFlatProgressBar bar;
    bar.SetBounds(0, 0, 147, 16);
    bar.SetColor(QColor(0, 255, 0));
    bar.SetElementColor(QColor(0, 96, 0));
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QApplication::processEvents();
    // Made after exposure and after pending events are processed, so the first paints on showing
    // are not in the log.
    TPaintLog log(&bar);
    // No events are processed between the steps, as during an apply.
    for (int p : {10, 20, 50, 100}) bar.SetPosition(p);
    // With no event processing inside the loop, one entry per position means each SetPosition
    // painted before returning.
    EXPECT_EQ(log.Positions, (std::vector<int>{10, 20, 50, 100}));

    // The filled share of the bar follows the position.
    const auto filled = [&bar] {
        const QImage image = bar.grab().toImage();
        int n = 0;
        // Row 8 is the middle of the 16-pixel height. A pixel counts as filled when it has the
        // element colour.
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, 8) == QColor(0, 96, 0);
        return n;
    };
    // At position 100, more than 107 pixels must be filled; at 50, between 47 and 95; at 0, none.
    EXPECT_GT(filled(), 143 * 3 / 4);
    bar.SetPosition(50);
    EXPECT_GT(filled(), 143 / 3);
    EXPECT_LT(filled(), 143 * 2 / 3);
    bar.SetPosition(0);
    EXPECT_EQ(filled(), 0);
    EXPECT_EQ(bar.grab().toImage().pixelColor(70, 8), QColor(0, 255, 0));
}

TEST(FlatProgressBar, PositionStaysWithinMinAndMax) {
    TFlatProgressBar bar;
    bar.SetMin(0);
    bar.SetMax(100);
    // Each pair is a requested position and the position expected after clamping to 0..100.
    const int cases[][2] = {{-5, 0}, {0, 0}, {51, 51}, {100, 100}, {101, 100}, {1000, 100}};
    for (auto& c : cases) {
        bar.SetPosition(c[0]);
        EXPECT_EQ(bar.Position(), c[1]) << c[0];
    }
    bar.SetPosition(91);
    // 91 plus 10 is 101, which clamps to the maximum, 100.
    bar.StepBy(10);  // the last step of an apply overshoots
    EXPECT_EQ(bar.Position(), 100);
}

// A form that logs its handlers, made the way start-up makes forms.
class TLoggingForm;
// Declared ahead of the class so that FormCreate can compare itself with the global that
// CreateForm assigns.
TLoggingForm* LoggingForm = nullptr;

class TLoggingForm : public TForm {
public:
    std::string log;
    bool throwOnShow = false;

protected:
    void FormCreate() override { log += LoggingForm == this ? "create(global set) " : "create "; }
    void FormShow() override {
        log += "show ";
        // The thrown text has no final period; the test below expects the reported message to end
        // with one.
        if (throwOnShow) throw EVelumioError("位图图像无效");
    }
    void FormClose() override { log += "close "; }
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reporter is installed before CreateForm, so an error raised by the creation handler
        // is also recorded. TearDown deletes the form first and restores the previous reporter
        // last.
        previous_ = SetErrorReporter(&errors);
        CreateForm(LoggingForm);
    }
    void TearDown() override {
        delete LoggingForm;
        LoggingForm = nullptr;
        SetErrorReporter(previous_);
    }
    TRecordedErrors errors;
    IErrorReporter* previous_ = nullptr;
};

TEST_F(FormTest, ShowHandlerRunsOncePerHiddenToVisible) {
    // Cleared because the creation handler has already written to the log.
    LoggingForm->log.clear();
    LoggingForm->Show();
    LoggingForm->Show();
    LoggingForm->show();
    EXPECT_EQ(LoggingForm->log, "show ");
    LoggingForm->close();  // the close box: hidden, not destroyed
    EXPECT_FALSE(LoggingForm->isVisible());
    // Going from hidden to visible again runs the show handler a second time.
    LoggingForm->setVisible(true);
    EXPECT_EQ(LoggingForm->log, "show close show ");
}

TEST_F(FormTest, GlobalIsSetBeforeTheCreationHandler) { EXPECT_EQ(LoggingForm->log, "create(global set) "); }

TEST_F(FormTest, AnErrorInAHandlerIsReportedAndTheProgramGoesOn) {
    LoggingForm->throwOnShow = true;
    LoggingForm->Show();
    // Although the handler threw, the form is visible and the recorder holds the message with a
    // period appended.
    EXPECT_TRUE(LoggingForm->isVisible());
    EXPECT_EQ(errors.Messages, (std::vector<std::string>{"位图图像无效."}));
}

TEST_F(FormTest, OuterSizeIsClientAreaPlusTheClassicFrame) {
    LoggingForm->SetFixedBorder(true);
    LoggingForm->SetClientSize(491, 404);
    EXPECT_EQ(LoggingForm->Width(), 491 + TForm::kFrameWidth);
    EXPECT_EQ(LoggingForm->Height(), 404 + TForm::kFrameHeight);
    LoggingForm->SetWidth(780);
    LoggingForm->SetHeight(560);
    // SetWidth and SetHeight set the outer size, so the client area is 780 - kFrameWidth by 560 -
    // kFrameHeight.
    EXPECT_EQ(LoggingForm->size(), QSize(780 - TForm::kFrameWidth, 560 - TForm::kFrameHeight));
    EXPECT_EQ(LoggingForm->minimumSize(), LoggingForm->maximumSize()) << "fixed border";
    LoggingForm->SetTop(80);
    LoggingForm->SetLeft(160);
    EXPECT_EQ(LoggingForm->Left(), 160);
    EXPECT_EQ(LoggingForm->Top(), 80);
}

}  // namespace
