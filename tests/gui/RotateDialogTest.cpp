// The rotation dialog: its layout and button pictures, the preview turned by
// the three buttons, OK turning the working image of the moment once by the
// net angle (with the snapshot, the progress positions and the main
// window's refit), Cancel, and Undo after a quarter turn.
#include "FitRules.h"
#include "GuiFixture.h"
#include "ImageFile.h"
#include "PanelFitting.h"
#include "Rotate.h"
#include "UnitRotate.h"

#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <vector>

namespace {

using RotateDialog = ProgramTest;

const TBitmap& Preview() { return std::as_const(*FormRotate->ImgMain).Picture().Bitmap(); }

QRect Fitted(const QWidget& panel, int w, int h) {
    const TFitBounds b = FitImageToPanel(panel.width(), panel.height(), w, h);
    return QRect(b.Left, b.Top, b.Width, b.Height);
}

// The literal turns for a net clockwise angle (a multiple of 90).
TBitmap TurnedBy(TBitmap b, int angle) {
    for (int a = ((angle % 360) + 360) % 360; a > 0; a -= 90) RotateClockwise(b);
    return b;
}

void Click(TImgBtn* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(15, 15)); }

TEST_F(RotateDialog, Layout) {
    EXPECT_EQ(FormRotate->size(), QSize(493, 404));
    EXPECT_EQ(FormRotate->Panel1->geometry(), QRect(0, 1, 489, 345));
    EXPECT_EQ(FormRotate->Panel1->ColorHighLight(), QColor(255, 128, 0));
    EXPECT_EQ(FormRotate->ImgMain->parentWidget(), FormRotate->Panel1);
    EXPECT_EQ(FormRotate->ImgMain->geometry(), QRect(24, 40, 105, 105));
    EXPECT_TRUE(FormRotate->ImgMain->Stretch());
    const TImgBtn* buttons[] = {FormRotate->ImgBtn1, FormRotate->ImgBtn2, FormRotate->ImgBtn3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->geometry(), QRect(8 + 40 * i, 368, 30, 30));
        EXPECT_TRUE(buttons[i]->Stretch());
        EXPECT_TRUE(buttons[i]->Transparent());
        EXPECT_TRUE(buttons[i]->Supported);
    }
    EXPECT_EQ(FormRotate->BtnOK->geometry(), QRect(304, 372, 75, 25));
    EXPECT_EQ(FormRotate->BtnOK->text(), QStringLiteral("确定"));
    EXPECT_EQ(FormRotate->BtnCancel->geometry(), QRect(400, 372, 75, 25));
    EXPECT_EQ(FormRotate->BtnCancel->text(), QStringLiteral("取消"));
    const TFlatProgressBar& bar = *FormRotate->FlatProgressBar1;
    EXPECT_EQ(bar.geometry(), QRect(144, 376, 147, 16));
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(bar.ElementColor(), QColor(0, 96, 0));
}

// Mean red, green and blue of the pixels that differ from the corner
// (the background).
std::array<double, 3> ArrowColour(const TBitmap& b) {
    std::array<double, 3> sum{};
    int n = 0;
    const std::uint8_t* corner = b.ScanLine(0);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const std::uint8_t* p = b.ScanLine(y) + 3 * x;
            if (std::equal(p, p + 3, corner)) continue;
            for (int c = 0; c < 3; ++c) sum[c] += p[2 - c];
            ++n;
        }
    for (double& s : sum) s /= n ? n : 1;
    return sum;
}

TEST_F(RotateDialog, ButtonPicturesComeInThreeColourings) {
    const TImgBtn* buttons[] = {FormRotate->ImgBtn1, FormRotate->ImgBtn2, FormRotate->ImgBtn3};
    for (const TImgBtn* button : buttons) {
        const TBitmap& pic = button->Pic().Bitmap();
        ASSERT_EQ(pic.Width(), 30);
        ASSERT_EQ(pic.Height(), 30);
        EXPECT_TRUE(button->Picture().Bitmap().SamePixels(pic)) << "shows Pic at first";
        const auto green = ArrowColour(pic), light = ArrowColour(button->PicUp().Bitmap()),
                   orange = ArrowColour(button->PicDown().Bitmap());
        EXPECT_GT(green[1], green[0] + 40);  // green
        EXPECT_GT(green[1], green[2] + 40);
        EXPECT_GT(light[1], green[1] + 40);  // a lighter green
        EXPECT_GT(light[1], light[0]);
        EXPECT_GT(orange[0], orange[2] + 100);  // red and green well above blue
        EXPECT_GT(orange[1], orange[2] + 60);
    }
    // Three different arrows; the two quarter turns are mirror images.
    const TBitmap& left = FormRotate->ImgBtn1->Pic().Bitmap();
    const TBitmap& right = FormRotate->ImgBtn2->Pic().Bitmap();
    EXPECT_FALSE(left.SamePixels(right));
    EXPECT_FALSE(left.SamePixels(FormRotate->ImgBtn3->Pic().Bitmap()));
    int mirrored = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) mirrored += std::equal(left.ScanLine(y) + 3 * x, left.ScanLine(y) + 3 * x + 3,
                                                            right.ScanLine(y) + 3 * (29 - x));
    EXPECT_GT(mirrored, 30 * 30 * 9 / 10);
}

// The buttons leave out their pictures' background colour: whatever the
// window behind them shows (a skin's colour, here a deliberately odd one)
// shows there too, while the arrows are drawn as pictured.
TEST_F(RotateDialog, TurnButtonsShowTheWindowBehindThem) {
    QPalette palette = FormRotate->palette();
    palette.setColor(QPalette::Window, QColor(200, 30, 160));
    FormRotate->setPalette(palette);
    FormRotate->setAutoFillBackground(true);
    FormRotate->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormRotate));
    const QImage shot = FormRotate->grab().toImage();
    const TImgBtn* buttons[] = {FormRotate->ImgBtn1, FormRotate->ImgBtn2, FormRotate->ImgBtn3};
    for (const TImgBtn* button : buttons) {
        const TBitmap& pic = button->Pic().Bitmap();
        const std::uint8_t* key = pic.ScanLine(29);
        int behind = 0, drawn = 0, wrong = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const std::uint8_t* p = pic.ScanLine(y) + 3 * x;
                const QRgb got = shot.pixel(button->x() + x, button->y() + y);
                if (std::equal(p, p + 3, key)) {
                    ++behind;
                    wrong += got != qRgb(200, 30, 160);
                } else {
                    ++drawn;
                    wrong += got != qRgb(p[2], p[1], p[0]);
                }
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(behind, 300);
        EXPECT_GT(drawn, 100);
    }
}

TEST_F(RotateDialog, ClicksTurnThePreviewAndOkAppliesOneNetTurn) {
    const TBitmap before = Patterned(1200, 800, 3);
    FormMain->ImgMain->SetBitmap(before);
    const QRect mainBounds = FormMain->ImgMain->geometry();
    FormMain->show();
    QTest::mouseClick(FormMain->BtnRotate, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormRotate));
    EXPECT_EQ(FormRotate->Panel1->geometry(), QRect(0, 1, FormRotate->Width() - 15, FormRotate->Height() - 86));
    EXPECT_EQ(FormRotate->ImgMain->geometry(), Fitted(*FormRotate->Panel1, 1200, 800));
    const TBitmap preview = Preview();
    TBitmap expectedPreview(FormRotate->ImgMain->width(), FormRotate->ImgMain->height());
    StretchNearest(before, expectedPreview);
    ASSERT_TRUE(preview.SamePixels(expectedPreview));
    EXPECT_EQ(RotateAngle, 0);

    // Three quarter turns counter-clockwise: 810 degrees, a quarter turn
    // clockwise in all. Each turn refits the preview to its new shape.
    for (int i = 1; i <= 3; ++i) {
        Click(FormRotate->ImgBtn1);
        EXPECT_EQ(RotateAngle, 270 * i);
        EXPECT_TRUE(BmpRotate.SamePixels(TurnedBy(preview, 270 * i)));
        EXPECT_TRUE(Preview().SamePixels(BmpRotate));
        EXPECT_EQ(FormRotate->ImgMain->geometry(), Fitted(*FormRotate->Panel1, BmpRotate.Width(), BmpRotate.Height()));
    }
    TPaintedPositions painted(FormRotate->FlatProgressBar1);
    QTest::mouseClick(FormRotate->BtnOK, Qt::LeftButton);

    EXPECT_EQ(painted.Positions, (std::vector<int>{0, 20, 40}));
    EXPECT_TRUE(Working().SamePixels(TurnedBy(before, 90)));
    EXPECT_TRUE(BmpUndo.SamePixels(before));
    EXPECT_EQ(FormMain->ImgMain->geometry(), Fitted(*FormMain->FlatPanel2, 800, 1200));
    EXPECT_NE(FormMain->ImgMain->geometry(), mainBounds);
    EXPECT_EQ(RotateAngle, 0);
    EXPECT_FALSE(FormRotate->isVisible());
    EXPECT_TRUE(FormRotate->FlatProgressBar1->isHidden());
    EXPECT_TRUE(Errors.Messages.empty());
}

// The preview and the applied result agree for every kind of click
// sequence: with a picture that fits the panel the preview is the picture
// itself, so after OK the working image must equal the turned preview.
// Whole turns change no pixel and refit nothing, but still take the
// snapshot and put a copy in place.
TEST_F(RotateDialog, PreviewAndResultAgreeForEveryNetAngle) {
    struct TCase {
        std::vector<int> buttons;  // 1, 2, 3 for ImgBtn1..3
        int net;
        std::vector<int> progress;
    };
    const TCase cases[] = {
        {{}, 0, {0, 20}},           {{2, 2, 2, 2}, 0, {0, 20}}, {{1, 2}, 0, {0, 20}},
        {{3, 3}, 0, {0, 20}},       {{1}, 270, {0, 20, 40}},    {{2}, 90, {0, 20, 40}},
        {{3}, 180, {0, 20, 50}},    {{1, 3}, 90, {0, 20, 40}},  {{2, 3, 3, 3}, 270, {0, 20, 40}},
    };
    FormMain->show();
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.buttons));
        const TBitmap before = Patterned(120, 70, static_cast<int>(c.buttons.size()));
        FormMain->ImgMain->SetBitmap(before);
        FormMain->ImgMain->setGeometry(7, 9, 50, 40);  // any refit would move it
        BmpUndo = TBitmap();
        FormRotate->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FormRotate));
        QTest::qWait(20);  // shown again after a hide: let the window system catch up
        ASSERT_TRUE(Preview().SamePixels(before));
        TImgBtn* buttons[] = {nullptr, FormRotate->ImgBtn1, FormRotate->ImgBtn2, FormRotate->ImgBtn3};
        for (int b : c.buttons) Click(buttons[b]);
        TPaintedPositions painted(FormRotate->FlatProgressBar1);
        FormRotate->BtnOKClick();

        EXPECT_EQ(painted.Positions, c.progress);
        EXPECT_TRUE(Working().SamePixels(TurnedBy(before, c.net)));
        EXPECT_TRUE(Working().SamePixels(BmpRotate)) << "the preview shows what OK applied";
        EXPECT_TRUE(BmpUndo.SamePixels(before));
        if (c.net % 180 == 0)
            EXPECT_EQ(FormMain->ImgMain->geometry(), QRect(7, 9, 50, 40));
        else
            EXPECT_EQ(FormMain->ImgMain->geometry(), Fitted(*FormMain->FlatPanel2, 70, 120));
        EXPECT_FALSE(FormRotate->isVisible());
    }
}

TEST_F(RotateDialog, CancelChangesNothingAndTheNextShowStartsAfresh) {
    const TBitmap before = Patterned(90, 60, 5);
    FormMain->ImgMain->SetBitmap(before);
    BmpUndo = Patterned(10, 10, 1);
    const QRect mainBounds = FormMain->ImgMain->geometry();
    FormRotate->Show();
    Click(FormRotate->ImgBtn2);
    Click(FormRotate->ImgBtn3);
    QTest::mouseClick(FormRotate->BtnCancel, Qt::LeftButton);

    EXPECT_FALSE(FormRotate->isVisible());
    EXPECT_TRUE(Working().SamePixels(before));
    EXPECT_TRUE(BmpUndo.SamePixels(Patterned(10, 10, 1)));
    EXPECT_EQ(FormMain->ImgMain->geometry(), mainBounds);
    EXPECT_EQ(RotateAngle, 270) << "kept until the next show";

    FormRotate->Show();
    EXPECT_EQ(RotateAngle, 0);
    EXPECT_TRUE(Preview().SamePixels(before)) << "the preview is rebuilt unturned";
    EXPECT_EQ(FormRotate->ImgMain->geometry(), Fitted(*FormRotate->Panel1, 90, 60));
    FormRotate->BtnOKClick();
    EXPECT_TRUE(Working().SamePixels(before));
}

// Stands in for the file dialog: always chooses one file.
class TChooseFile : public IPictureDialogRunner {
public:
    explicit TChooseFile(QString name) : name_(std::move(name)) {}
    bool Run(TPictureDialog& dialog, QWidget*) override {
        dialog.FileName = name_;
        return true;
    }

private:
    QString name_;
};

// Open or Undo in the main window while the dialog is open: OK turns the
// working image of that moment; the preview keeps the earlier picture.
TEST_F(RotateDialog, OkTurnsTheWorkingImageOfTheMoment) {
    const TBitmap shown = Patterned(200, 100, 1);
    const TBitmap opened = Patterned(64, 48, 2);
    const TBitmap undone = Patterned(30, 50, 3);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("opened.bmp"));
    SavePicture(opened, file.toStdString(), TImageFormat::Bmp);
    TChooseFile chooser(file);
    IPictureDialogRunner* previous = SetPictureDialogRunner(&chooser);

    FormMain->ImgMain->SetBitmap(shown);
    FormRotate->Show();
    Click(FormRotate->ImgBtn2);
    FormMain->BtnOpenClick();
    SetPictureDialogRunner(previous);
    ASSERT_TRUE(Working().SamePixels(opened));
    EXPECT_TRUE(Preview().SamePixels(TurnedBy(shown, 90)));
    FormRotate->BtnOKClick();
    EXPECT_TRUE(Working().SamePixels(TurnedBy(opened, 90)));
    EXPECT_TRUE(BmpUndo.SamePixels(opened));

    BmpUndo = undone;
    FormRotate->Show();
    Click(FormRotate->ImgBtn3);
    FormMain->BtnUndoClick();
    ASSERT_TRUE(Working().SamePixels(undone));
    FormRotate->BtnOKClick();
    EXPECT_TRUE(Working().SamePixels(TurnedBy(undone, 180)));
    EXPECT_TRUE(BmpUndo.SamePixels(undone));
}

TEST_F(RotateDialog, UndoAfterAQuarterTurnShowsTheEarlierPictureUndistorted) {
    const TBitmap before = Patterned(1600, 1200, 7);
    FormMain->ImgMain->SetBitmap(before);
    FitImageToPanel(*FormMain->FlatPanel2, *FormMain->ImgMain, 1600, 1200);
    const QRect landscape = FormMain->ImgMain->geometry();
    ASSERT_EQ(landscape, Fitted(*FormMain->FlatPanel2, 1600, 1200));
    FormRotate->Show();
    Click(FormRotate->ImgBtn1);
    FormRotate->BtnOKClick();
    EXPECT_EQ(FormMain->ImgMain->geometry(), Fitted(*FormMain->FlatPanel2, 1200, 1600));

    FormMain->BtnUndoClick();
    EXPECT_TRUE(Working().SamePixels(before));
    EXPECT_EQ(FormMain->ImgMain->geometry(), landscape);
}

TEST_F(RotateDialog, OnePixelWideAndEmptyPicturesTurn) {
    TBitmap strip = Patterned(1, 5, 9);
    FormMain->ImgMain->SetBitmap(strip);
    FormRotate->Show();
    Click(FormRotate->ImgBtn2);
    FormRotate->BtnOKClick();
    ASSERT_EQ(Working().Width(), 5);
    ASSERT_EQ(Working().Height(), 1);
    // The former top pixel ends at the right end.
    EXPECT_TRUE(std::equal(strip.ScanLine(0), strip.ScanLine(0) + 3, Working().ScanLine(0) + 12));

    FormMain->ImgMain->SetBitmap(TBitmap(0, 0));
    FormRotate->Show();
    Click(FormRotate->ImgBtn1);
    FormRotate->BtnOKClick();
    EXPECT_TRUE(Working().Empty());
    EXPECT_TRUE(Errors.Messages.empty());
}

}  // namespace
