// The dialogs at start-up: order, placement, captions, modeless showing,
// and the shared panel-fitting and preview rules.
#include "FitRules.h"
#include "GuiFixture.h"
#include "PanelFitting.h"
#include "UnitAdjust.h"
#include "UnitResize.h"
#include "UnitRotate.h"
#include "UnitSharpen.h"
#include "UnitSmooth.h"

#include <QPointer>
#include <QTest>

namespace {

using Dialogs = ProgramTest;

TEST_F(Dialogs, CreatedOnceInStartUpOrderAndPlacedByTheMainWindow) {
    // The caption and client size of each dialog, in start-up order. The sharpening dialog's size
    // is written as an outer 497 by 461 minus the frame.
    const std::tuple<TForm*, const char*, QSize> dialogs[] = {
        {FormSmooth, "光滑", {491, 404}},  {FormRotate, "旋转", {493, 404}},  {FormResize, "调整大小", {378, 251}},
        {FormAdjust, "调整", {492, 463}}, {FormSharpen, "锐化", {497 - TForm::kFrameWidth, 461 - TForm::kFrameHeight}},
    };
    // Guarded pointers notice a dialog that start-up deleted again (closed
    // with delete-on-close, or handed to deleteLater), which the globals,
    // left dangling, would not.
    std::vector<QPointer<TForm>> alive;
    for (const auto& [form, caption, client] : dialogs) alive.emplace_back(form);
    // Runs pending deferred deletions, so a dialog handed to deleteLater during start-up is really
    // gone before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The dialogs' creation numbers must follow the main window's one after another, in this
    // list's order.
    int rank = FormMain->CreationOrder();
    for (std::size_t i = 0; i < std::size(dialogs); ++i) {
        const auto& [form, caption, client] = dialogs[i];
        ASSERT_FALSE(alive[i].isNull()) << caption;
        EXPECT_EQ(form->CreationOrder(), ++rank) << caption;
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(caption));
        EXPECT_EQ(form->size(), client) << caption;
        EXPECT_FALSE(form->isVisible());
        // Placed from the main window as it was arranged before them.
        EXPECT_EQ(form->Top(), FormMain->Top() + 50);
        EXPECT_EQ(form->Left(), FormMain->Left() + 140);
    }
}

TEST_F(Dialogs, PlaceDialogFollowsTheMainWindowOfTheMoment) {
    FormMain->SetTop(80);
    FormMain->SetLeft(160);
    // Placement reads the main window's current position: 80 + 50 = 130 and 160 + 140 = 300.
    PlaceDialog(*FormResize);
    EXPECT_EQ(FormResize->Top(), 130);
    EXPECT_EQ(FormResize->Left(), 300);
}

TEST_F(Dialogs, ButtonsShowModelesslyAndASecondClickOnlyRaises) {
    FormMain->show();
    const std::pair<QPushButton*, TForm*> pairs[] = {{FormMain->BtnSmooth, FormSmooth},
                                                     {FormMain->BtnSharpen, FormSharpen},
                                                     {FormMain->BtnAdjust, FormAdjust},
                                                     {FormMain->BtnRotate, FormRotate},
                                                     {FormMain->ButResize, FormResize}};
    for (const auto& [button, form] : pairs) {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->isModal());
        // A place the user gave it survives a second click.
        form->SetLeft(form->Left() + 7);
        const QPoint moved = form->pos();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->pos(), moved);
    }
    // The open modeless dialogs leave the main window enabled.
    EXPECT_TRUE(FormMain->isEnabled());
    // All five may be open at once; the main window stays usable.
    for (const auto& [button, form] : pairs) EXPECT_TRUE(form->isVisible());
}

TEST_F(Dialogs, SmoothingDialogLayout) {
    // Panel1 starts one pixel below the top and measures 489 by 345 inside the 491 by 404 client
    // area.
    EXPECT_EQ(FormSmooth->Panel1->geometry(), QRect(0, 1, 489, 345));
    EXPECT_EQ(FormSmooth->Panel1->Color(), QColor(192, 192, 192));
    EXPECT_EQ(FormSmooth->Panel1->ColorHighLight(), QColor(255, 128, 0));
    EXPECT_EQ(FormSmooth->ImgMain->parentWidget(), FormSmooth->Panel1);
    EXPECT_TRUE(FormSmooth->ImgMain->Stretch());
    EXPECT_EQ(FormSmooth->BtnOK->geometry(), QRect(264, 372, 75, 25));
    EXPECT_EQ(FormSmooth->BtnOK->text(), "确定");
    EXPECT_EQ(FormSmooth->BtnCancel->geometry(), QRect(368, 372, 75, 25));
    EXPECT_EQ(FormSmooth->BtnCancel->text(), "取消");
    // Tab order goes from OK to Cancel.
    EXPECT_EQ(FormSmooth->BtnOK->nextInFocusChain(), FormSmooth->BtnCancel);
    const TFlatProgressBar& bar = *FormSmooth->FlatProgressBar1;
    EXPECT_EQ(bar.geometry(), QRect(64, 376, 147, 16));
    // The progress bar starts hidden, with a range of 0..100 and fixed colours.
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.Color(), QColor(0, 255, 0));
    EXPECT_EQ(bar.ElementColor(), QColor(0, 96, 0));
    // Equal minimum and maximum sizes keep the dialog at one size.
    EXPECT_EQ(FormSmooth->minimumSize(), FormSmooth->maximumSize());
}

TEST_F(Dialogs, CancelAndTheCloseBoxOnlyHide) {
    const TBitmap before = Working();
    // Notices a dialog deleted on closing, which a plain pointer would not.
    const QPointer<TForm> dialog(FormSmooth);
    FormSmooth->Show();
    QTest::mouseClick(FormSmooth->BtnCancel, Qt::LeftButton);
    EXPECT_FALSE(FormSmooth->isVisible());
    FormSmooth->Show();
    FormSmooth->close();
    // Flushes deferred deletions, so a dialog scheduled for deletion by the close would already be
    // gone here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(dialog.isNull()) << "the close box destroyed the dialog";
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(Working().SamePixels(before));
    EXPECT_TRUE(BmpUndo.SamePixels(before));
}

TEST_F(Dialogs, LayoutDialogPanelUsesTheOuterSize) {
    LayoutDialogPanel(*FormSmooth, *FormSmooth->Panel1, 86);
    // The panel is the outer width minus 15 by the outer height minus the 86 passed in, so it
    // depends on kFrameWidth and kFrameHeight, not on the client size alone.
    EXPECT_EQ(FormSmooth->Panel1->geometry(), QRect(0, 1, FormSmooth->Width() - 15, FormSmooth->Height() - 86));
    EXPECT_EQ(FormSmooth->Panel1->geometry(), QRect(0, 1, 491 + TForm::kFrameWidth - 15, 404 + TForm::kFrameHeight - 86));
}

TEST_F(Dialogs, FitImageToPanelSetsTheControlsBounds) {
    // The results fit a 644 by 515 panel. 1200 by 1600 scales to 386 by 515 at x = 129; 300 by 200
    // stays unscaled at (172, 157); an empty picture gets size zero at the centre (322, 257).
    const std::pair<QSize, QRect> cases[] = {
        {{1200, 1600}, {129, 0, 386, 515}}, {{300, 200}, {172, 157, 300, 200}}, {{0, 0}, {322, 257, 0, 0}}};
    for (const auto& [picture, bounds] : cases) {
        FitImageToPanel(*FormMain->FlatPanel2, *FormMain->ImgMain, picture.width(), picture.height());
        EXPECT_EQ(FormMain->ImgMain->geometry(), bounds);
    }
}

TEST_F(Dialogs, PreviewIsANearestReductionOfTheWholeWorkingImage) {
    const TBitmap working = Patterned(1000, 700, 5);
    FormMain->ImgMain->SetBitmap(working);
    TImage& control = *FormSmooth->ImgMain;
    FitImageToPanel(*FormSmooth->Panel1, control, working.Width(), working.Height());
    TBitmap preview(3, 3);  // any earlier size is replaced
    // Resizes the preview from its earlier 3 by 3 to the control's size and fills it with a
    // nearest-neighbour reduction of the main window's working image.
    MakePreviewBitmap(preview, control);
    ASSERT_EQ(preview.Width(), control.width());
    ASSERT_EQ(preview.Height(), control.height());
    TBitmap expected(control.width(), control.height());
    StretchNearest(working, expected);
    EXPECT_TRUE(preview.SamePixels(expected));
    // The last row and column come from the working image's last ones.
    const int w = preview.Width(), h = preview.Height();
    // Compares the three bytes of the preview's last pixel with those of the working image's pixel
    // (999, 699).
    EXPECT_EQ(0, std::memcmp(preview.ScanLine(h - 1) + 3 * (w - 1), working.ScanLine(699) + 3 * 999, 3));

    // A picture that fits is copied one to one.
    const TBitmap small = Patterned(40, 30, 9);
    FormMain->ImgMain->SetBitmap(small);
    // 40 by 30 fits the panel, so the control keeps that size and the preview equals the picture
    // pixel for pixel.
    FitImageToPanel(*FormSmooth->Panel1, control, 40, 30);
    MakePreviewBitmap(preview, control);
    EXPECT_TRUE(preview.SamePixels(small));
}

}  // namespace
