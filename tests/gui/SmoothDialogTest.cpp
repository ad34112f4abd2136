// The smoothing dialog: its preview at each hidden-to-shown change and its
// apply with progress, snapshot and Undo.
#include "FitRules.h"
#include "GuiFixture.h"
#include "SkinSmooth.h"
#include "UnitSmooth.h"

#include <QTest>
#include <QWindow>

namespace {

using SmoothDialog = ProgramTest;

// The preview the dialog should show for a working image: the reduction
// into the laid-out panel, smoothed by the reference pipeline.
TBitmap ExpectedPreview(const TBitmap& working) {
    const TFitBounds b = FitImageToPanel(FormSmooth->Width() - 15, FormSmooth->Height() - 86, working.Width(),
                                         working.Height());
    TBitmap preview(b.Width, b.Height);
    StretchNearest(working, preview);
    SmoothPipelineLiteral(preview);
    return preview;
}

const TBitmap& Preview() { return std::as_const(*FormSmooth->ImgMain).Picture().Bitmap(); }

TEST_F(SmoothDialog, PreviewIsBuiltWhenShownAndKeptWhileVisible) {
    FormMain->ImgMain->SetBitmap(Patterned(1200, 900, 4));
    FormMain->show();
    QTest::mouseClick(FormMain->BtnSmooth, Qt::LeftButton);
    EXPECT_EQ(FormSmooth->Panel1->geometry(), QRect(0, 1, FormSmooth->Width() - 15, FormSmooth->Height() - 86));
    const TFitBounds b = FitImageToPanel(FormSmooth->Panel1->width(), FormSmooth->Panel1->height(), 1200, 900);
    EXPECT_EQ(FormSmooth->ImgMain->geometry(), QRect(b.Left, b.Top, b.Width, b.Height));
    EXPECT_TRUE(Preview().SamePixels(ExpectedPreview(Patterned(1200, 900, 4))));
    EXPECT_TRUE(BmpUndo.SamePixels(SampleFromSource())) << "showing takes no snapshot";

    // A change in the main window while the dialog stays open does not
    // reach the preview, even when the button is pressed again.
    const TBitmap shown = Preview();
    FormMain->ImgMain->SetBitmap(Patterned(300, 500, 8));
    QTest::mouseClick(FormMain->BtnSmooth, Qt::LeftButton);
    EXPECT_TRUE(Preview().SamePixels(shown));

    FormSmooth->Hide();
    FormSmooth->Show();
    EXPECT_TRUE(Preview().SamePixels(ExpectedPreview(Patterned(300, 500, 8))));
}

TEST_F(SmoothDialog, OkSmoothsTheWorkingImageOfTheMomentWithProgress) {
    FormMain->show();
    FormSmooth->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormSmooth));
    // Changed after the preview was made: OK smooths this one.
    const TBitmap before = Patterned(640, 480, 2);
    FormMain->ImgMain->SetBitmap(before);
    TPaintedPositions painted(FormSmooth->FlatProgressBar1);

    QTest::mouseClick(FormSmooth->BtnOK, Qt::LeftButton);

    EXPECT_EQ(painted.Positions, (std::vector<int>{0, 10, 20, 50, 51, 61, 81, 91, 100}));
    TBitmap expected = before;
    SmoothPipelineLiteral(expected);
    EXPECT_TRUE(Working().SamePixels(expected));
    EXPECT_TRUE(BmpUndo.SamePixels(before));
    EXPECT_FALSE(FormSmooth->isVisible());
    EXPECT_TRUE(FormSmooth->FlatProgressBar1->isHidden());
    EXPECT_TRUE(Errors.Messages.empty());

    // Undo brings back exactly the image from before OK.
    FormMain->BtnUndoClick();
    EXPECT_TRUE(Working().SamePixels(before));

    // A second apply starts its bar from 0 again and smooths the result of
    // the first.
    QTest::mouseClick(FormMain->BtnSmooth, Qt::LeftButton);
    QTest::mouseClick(FormSmooth->BtnOK, Qt::LeftButton);
    painted.Positions.clear();
    QTest::mouseClick(FormMain->BtnSmooth, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return FormSmooth->isVisible() && FormSmooth->windowHandle()->isExposed(); }, 2000));
    QTest::qWait(20);
    QTest::mouseClick(FormSmooth->BtnOK, Qt::LeftButton);
    EXPECT_EQ(painted.Positions, (std::vector<int>{0, 10, 20, 50, 51, 61, 81, 91, 100}));
    TBitmap twice = expected;
    SmoothPipelineLiteral(twice);
    EXPECT_TRUE(Working().SamePixels(twice));
    EXPECT_TRUE(BmpUndo.SamePixels(expected));
}

TEST_F(SmoothDialog, TinyAndEmptyImagesAreHandled) {
    for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {0, 0}}) {
        const TBitmap before = Patterned(w, h, 6);
        FormMain->ImgMain->SetBitmap(before);
        FormSmooth->Show();
        FormSmooth->BtnOKClick();
        TBitmap expected = before;
        SmoothPipelineLiteral(expected);
        EXPECT_TRUE(Working().SamePixels(expected)) << w << "x" << h;
        EXPECT_TRUE(Errors.Messages.empty());
    }
}

}  // namespace
