// The adjustment dialog driven as a user drives it: keys typed into the
// boxes, thumbs pressed, dragged and released through the window, OK, Cancel
// and showing it again. Pictures are checked against the literal steps.
#include "Adjust.h"
#include "FitRules.h"
#include "GuiFixture.h"
#include "UnitAdjust.h"

#include <QTest>
#include <QWindow>

#include <string>
#include <vector>

namespace {

class AdjustDialog : public ProgramTest {
protected:
    // Shows the dialog over a working image and waits until it can take
    // mouse input.
    void ShowWith(const TBitmap& working) {
        FormMain->ImgMain->SetBitmap(working);
        FormMain->show();
        QTest::mouseClick(FormMain->BtnAdjust, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FormAdjust));
    }

    static const TBitmap& Shown() { return std::as_const(*FormAdjust->ImgMain).Picture().Bitmap(); }

    // Replaces a box's text by typing: End, Backspace over the old text,
    // then the new characters.
    static void Type(TFlatEdit* edit, const QString& text) {
        QTest::keyClick(edit, Qt::Key_End);
        for (int i = edit->text().size(); i > 0; --i) QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // A drag through the window, in the dialog's client coordinates: press
    // 4 pixels into the thumb (where its left edge follows the pointer
    // exactly), move the pointer along `xs`, release at the last.
    static void Drag(TImgBtn* thumb, const std::vector<int>& xs) {
        QWindow* window = FormAdjust->windowHandle();
        const int y = thumb->y() + 10;
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(thumb->x() + 4, y));
        for (int x : xs) QTest::mouseMove(window, QPoint(x, y));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(xs.empty() ? thumb->x() + 4 : xs.back(), y));
    }

    // Pointer positions from `from` to `to`, one pixel apart.
    static std::vector<int> Slow(int from, int to) {
        std::vector<int> xs;
        for (int x = from; x != to; x += from < to ? 1 : -1) xs.push_back(x);
        xs.push_back(to);
        return xs;
    }

    // What the preview must show with the moved slider's adjustment last.
    static TBitmap Expected(const std::string& last, int b, int c, int s) {
        TBitmap p = BmpAdjustPreview;
        auto saturation = [&] { AdjustSaturation(p, p, s); };
        auto brightness = [&] { AddBrightness(p, static_cast<std::int8_t>(b)); };
        auto contrast = [&] { AdjustContrast(p, 2 * c); };
        if (last == "brightness") saturation(), contrast(), brightness();
        if (last == "saturation") brightness(), contrast(), saturation();
        if (last == "contrast") brightness(), saturation(), contrast();
        return p;
    }
};

TEST_F(AdjustDialog, LayoutAndPictures) {
    ShowWith(Patterned(900, 700, 1));
    TFormAdjust& f = *FormAdjust;
    EXPECT_EQ(f.size(), QSize(492, 463));
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "fixed border";
    const std::pair<QWidget*, QRect> bounds[] = {
        {f.Panel1, QRect(0, 1, f.Width() - 15, f.Height() - 150)},
        {f.Image1, QRect(0, 370, 317, 92)},
        {f.ImgBtn1, QRect(160, 376, 13, 20)},
        {f.ImgBtn2, QRect(160, 404, 13, 20)},
        {f.ImgBtn3, QRect(160, 434, 13, 20)},
        {f.Edit1, QRect(276, 378, 30, 19)},
        {f.Edit2, QRect(276, 406, 30, 19)},
        {f.Edit3, QRect(276, 434, 30, 19)},
        {f.BtnOK, QRect(368, 388, 75, 25)},
        {f.BtnCancel, QRect(368, 420, 75, 25)},
        {f.FlatProgressBar1, QRect(328, 360, 147, 16)},
    };
    for (const auto& [widget, rect] : bounds) EXPECT_EQ(widget->geometry(), rect) << widget->metaObject()->className();
    const std::tuple<QLabel*, const char*, QPoint> labels[] = {
        {f.Label1, "亮度", {6, 380}}, {f.Label2, "对比度", {6, 408}}, {f.Label3, "饱和度", {6, 436}}};
    for (const auto& [label, text, pos] : labels) {
        EXPECT_EQ(label->text(), QString::fromUtf8(text));
        EXPECT_EQ(label->pos(), pos);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 64, 0));
        EXPECT_EQ(f.childAt(label->geometry().center()), label) << "not hidden behind the track strip";
    }
    EXPECT_EQ(f.BtnOK->text(), QStringLiteral("确定"));
    EXPECT_EQ(f.BtnCancel->text(), QStringLiteral("取消"));
    EXPECT_TRUE(f.FlatProgressBar1->isHidden());
    EXPECT_EQ(f.FlatProgressBar1->Max(), 100);
    // The track strip and the thumbs lie under the pointer where they are drawn.
    EXPECT_EQ(f.childAt(166, 386), f.ImgBtn1);
    EXPECT_EQ(f.childAt(100, 386), f.Image1);
    EXPECT_EQ(f.childAt(280, 440), f.Edit3);

    EXPECT_EQ(f.Image1->Picture().Width(), 317);
    EXPECT_EQ(f.Image1->Picture().Height(), 92);
    // Each track line runs through the middle of its thumb's row, ends where
    // it should and carries the centre mark.
    const TBitmap& track = f.Image1->Picture().Bitmap();
    auto px = [&](int x, int y) { return QColor(track.ScanLine(y)[3 * x + 2], track.ScanLine(y)[3 * x + 1], track.ScanLine(y)[3 * x]); };
    const QColor face = px(0, 0);
    for (auto [y, x0, x1, mark] : {std::tuple{16, 63, 269, 169}, {44, 63, 269, 169}, {74, 64, 270, 170}}) {
        EXPECT_NE(px(x0, y), face);
        EXPECT_NE(px(x1, y), face);
        EXPECT_EQ(px(x0 - 1, y), face);
        EXPECT_EQ(px(x1 + 1, y), face);
        EXPECT_NE(px(mark, y - 4), face);
        EXPECT_EQ(px(mark - 5, y - 4), face);
    }
    for (TImgBtn* thumb : {f.ImgBtn1, f.ImgBtn2, f.ImgBtn3}) {
        EXPECT_TRUE(thumb->Stretch());
        EXPECT_EQ(QSize(thumb->Pic().Width(), thumb->Pic().Height()), QSize(10, 26));
        EXPECT_EQ(QSize(thumb->PicUp().Width(), thumb->PicUp().Height()), QSize(15, 41));
        EXPECT_EQ(QSize(thumb->PicDown().Width(), thumb->PicDown().Height()), QSize(16, 41));
        // Green at rest, yellow under the pointer, orange when held.
        auto centre = [](const TPicture& p) {
            const std::uint8_t* c = p.Bitmap().ScanLine(p.Height() / 4) + 3 * (p.Width() / 2 - 2);
            return QColor(c[2], c[1], c[0]);
        };
        EXPECT_GT(centre(thumb->Pic()).green(), centre(thumb->Pic()).red());
        EXPECT_GT(centre(thumb->PicUp()).red(), 200);
        EXPECT_GT(centre(thumb->PicUp()).green(), 180);
        EXPECT_LT(centre(thumb->PicDown()).green(), 160);
    }
}

TEST_F(AdjustDialog, TypedTextKeyFilterAndTheThumb) {
    ShowWith(Patterned(400, 300, 2));
    TFormAdjust& f = *FormAdjust;
    // Only digits, "-", Backspace and Enter reach the box.
    Type(f.Edit2, QStringLiteral("a-1.x2 ,+3"));
    EXPECT_EQ(f.Edit2->text(), QStringLiteral("-123"));
    EXPECT_EQ(f.ImgBtn2->x(), 60);
    QTest::keyClick(f.Edit2, Qt::Key_Return);
    QTest::keyClick(f.Edit2, Qt::Key_Backspace);
    EXPECT_EQ(f.Edit2->text(), QStringLiteral("-12"));
    EXPECT_EQ(f.ImgBtn2->x(), 148);

    // Text that is not a number counts 0; "+7" (pasted) and "007" count 7.
    const std::pair<QString, int> texts[] = {{"-", 160}, {"", 160}, {"5-", 160}, {"+7", 167}, {"007", 167}, {"-85", 75}};
    for (const auto& [text, left] : texts) {
        f.Edit3->setText(text);  // as pasted
        EXPECT_EQ(f.ImgBtn3->x(), left) << text.toStdString();
    }

    // "500" puts the thumb at the end; OK applies 100 and the box keeps "500".
    Type(f.Edit1, QStringLiteral("500"));
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("500"));
    EXPECT_EQ(f.ImgBtn1->x(), 260);
    EXPECT_TRUE(Shown().SamePixels(Expected("brightness", 100, -12, -85)));
    const TBitmap before = Working();
    QTest::mouseClick(f.BtnOK, Qt::LeftButton);
    TBitmap want = before;
    AdjustLiteral(want, 100, -12, -85);
    EXPECT_TRUE(Working().SamePixels(want));
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("500"));
    EXPECT_TRUE(Errors.Messages.empty());
}

TEST_F(AdjustDialog, DragsStayOnTheTrackAndReachBothEnds) {
    ShowWith(Patterned(400, 300, 3));
    TFormAdjust& f = *FormAdjust;
    // The thumb's left edge follows the pointer 4 pixels to its left.
    Drag(f.ImgBtn1, {170, 190, 214});
    EXPECT_EQ(f.ImgBtn1->x(), 210);
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("50"));
    EXPECT_TRUE(Shown().SamePixels(Expected("brightness", 50, 0, 0)));

    // A jump past the end leaves the thumb where it last was on the track.
    Drag(f.ImgBtn1, {240, 290, 400});
    EXPECT_EQ(f.ImgBtn1->x(), 236);
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("76"));
    Drag(f.ImgBtn2, {100, 30, -50});
    EXPECT_EQ(f.ImgBtn2->x(), 96);
    EXPECT_EQ(f.Edit2->text(), QStringLiteral("-64"));

    // Slowly, the ends are reached exactly, and going on changes nothing.
    Drag(f.ImgBtn2, Slow(100, 20));
    EXPECT_EQ(f.ImgBtn2->x(), 60);
    EXPECT_EQ(f.Edit2->text(), QStringLiteral("-100"));
    Drag(f.ImgBtn3, Slow(164, 300));
    EXPECT_EQ(f.ImgBtn3->x(), 260);
    EXPECT_EQ(f.Edit3->text(), QStringLiteral("100"));
    EXPECT_TRUE(Shown().SamePixels(Expected("saturation", 76, -100, 100)));

    // Moves without a held button do nothing; nor do those after a release.
    QWindow* window = FormAdjust->windowHandle();
    QTest::mouseMove(window, QPoint(f.ImgBtn1->x() + 2, 386));
    QTest::mouseMove(window, QPoint(f.ImgBtn1->x() - 20, 386));
    EXPECT_EQ(f.ImgBtn1->x(), 236);
    EXPECT_FALSE(AdjustDragging);
    EXPECT_TRUE(Errors.Messages.empty());
}

TEST_F(AdjustDialog, PreviewAppliesTheMovedSliderLastAndNeverCompounds) {
    ShowWith(Patterned(640, 480, 4));
    TFormAdjust& f = *FormAdjust;
    EXPECT_EQ(AdjustBaseKind, "");
    Type(f.Edit3, QStringLiteral("40"));
    EXPECT_EQ(AdjustBaseKind, "saturation");
    Type(f.Edit2, QStringLiteral("-30"));
    EXPECT_EQ(AdjustBaseKind, "contrast");
    EXPECT_TRUE(Shown().SamePixels(Expected("contrast", 0, -30, 40)));

    // One slider, moved to and fro: each change starts from the base.
    const std::pair<std::string, TImgBtn*> sliders[] = {
        {"brightness", f.ImgBtn1}, {"saturation", f.ImgBtn3}, {"contrast", f.ImgBtn2}};
    for (const auto& [name, thumb] : sliders) {
        Drag(thumb, {thumb->x() + 4 + 37});
        TFlatEdit* edit = thumb == f.ImgBtn1 ? f.Edit1 : (thumb == f.ImgBtn2 ? f.Edit2 : f.Edit3);
        const int value = thumb->x() - 160;
        EXPECT_EQ(AdjustBaseKind, name);
        const TBitmap first = Shown();
        const int b = TextToAmount(f.Edit1->text().toStdString()), c = TextToAmount(f.Edit2->text().toStdString()),
                  s = TextToAmount(f.Edit3->text().toStdString());
        EXPECT_TRUE(first.SamePixels(Expected(name, b, c, s))) << name;
        const int grip = thumb->x() + 4;
        Drag(thumb, {grip - 20, grip - 60, grip - 47, grip});
        EXPECT_EQ(thumb->x(), value + 160) << name;
        EXPECT_EQ(edit->text(), QString::number(value));
        EXPECT_TRUE(Shown().SamePixels(first)) << name << " compounds";
    }
    EXPECT_TRUE(Errors.Messages.empty());
}

TEST_F(AdjustDialog, OkAtZeroStillSnapshotsAndAppliesSaturationZeroAndUndoRestores) {
    // Channels of 0 and sums of 1 and 2, which saturation 0 changes.
    TBitmap before = Patterned(300, 200, 5);
    for (int x = 0; x < 300; ++x) before.ScanLine(7)[3 * x + (x % 3)] = 0;
    before.ScanLine(9)[0] = 2, before.ScanLine(9)[1] = 0, before.ScanLine(9)[2] = 0;
    ShowWith(Patterned(50, 40, 9));
    FormMain->ImgMain->SetBitmap(before);  // OK works on the image of the moment
    TPaintedPositions painted(FormAdjust->FlatProgressBar1);

    QTest::mouseClick(FormAdjust->BtnOK, Qt::LeftButton);

    TBitmap want = before;
    AdjustLiteral(want, 0, 0, 0);
    ASSERT_FALSE(want.SamePixels(before));
    EXPECT_TRUE(Working().SamePixels(want));
    EXPECT_TRUE(BmpUndo.SamePixels(before));
    // 0, 10, 10, 20, 20, 30, 10: the repeats and the drop at the end paint
    // nothing new; the bar is left at 10 and hidden.
    EXPECT_EQ(painted.Positions, (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(FormAdjust->FlatProgressBar1->Position(), 10);
    EXPECT_TRUE(FormAdjust->FlatProgressBar1->isHidden());
    EXPECT_FALSE(FormAdjust->isVisible());
    EXPECT_TRUE(Shown().SamePixels(want)) << "the preview control keeps the result until the next show";

    FormMain->BtnUndoClick();
    EXPECT_TRUE(Working().SamePixels(before));

    // Non-zero values, then Undo, on the working image of the moment.
    ShowWith(before);
    Type(FormAdjust->Edit1, QStringLiteral("-45"));
    Type(FormAdjust->Edit2, QStringLiteral("70"));
    Type(FormAdjust->Edit3, QStringLiteral("-20"));
    QTest::mouseClick(FormAdjust->BtnOK, Qt::LeftButton);
    TBitmap adjusted = before;
    AdjustLiteral(adjusted, -45, 70, -20);
    EXPECT_TRUE(Working().SamePixels(adjusted));
    FormMain->BtnUndoClick();
    EXPECT_TRUE(Working().SamePixels(before));
    EXPECT_TRUE(Errors.Messages.empty());
}

TEST_F(AdjustDialog, CancelHidesAndShowingAgainResets) {
    ShowWith(Patterned(800, 600, 6));
    TFormAdjust& f = *FormAdjust;
    Type(f.Edit1, QStringLiteral("33"));
    Drag(f.ImgBtn2, {f.ImgBtn2->x() + 4 - 50});
    Type(f.Edit3, QStringLiteral("-90"));
    const TBitmap working = Working();
    const TBitmap undo = BmpUndo;
    QTest::mouseClick(f.BtnCancel, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(Working().SamePixels(working));
    EXPECT_TRUE(BmpUndo.SamePixels(undo));
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("33"));

    // Shown again over another working image: everything starts afresh.
    const TBitmap next = Patterned(1000, 300, 7);
    ShowWith(next);
    for (TImgBtn* thumb : {f.ImgBtn1, f.ImgBtn2, f.ImgBtn3}) EXPECT_EQ(thumb->x(), 160);
    for (TFlatEdit* edit : {f.Edit1, f.Edit2, f.Edit3}) EXPECT_EQ(edit->text(), QStringLiteral("0"));
    EXPECT_EQ(AdjustBaseKind, "");
    const TFitBounds b = FitImageToPanel(f.Panel1->width(), f.Panel1->height(), 1000, 300);
    EXPECT_EQ(f.ImgMain->geometry(), QRect(b.Left, b.Top, b.Width, b.Height));
    TBitmap reduced(b.Width, b.Height);
    StretchNearest(next, reduced);
    EXPECT_TRUE(BmpAdjustPreview.SamePixels(reduced));
    EXPECT_TRUE(Shown().SamePixels(reduced)) << "unadjusted";

    // The first change builds its base from the new preview.
    Type(f.Edit2, QStringLiteral("25"));
    EXPECT_TRUE(Shown().SamePixels(Expected("contrast", 0, 25, 0)));

    // Showing while visible resets nothing.
    QTest::mouseClick(FormMain->BtnAdjust, Qt::LeftButton);
    EXPECT_EQ(f.Edit2->text(), QStringLiteral("25"));
    EXPECT_EQ(AdjustBaseKind, "contrast");
    EXPECT_TRUE(Errors.Messages.empty());
}

}  // namespace
