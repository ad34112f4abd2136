// The sharpening dialog: its design, the full-size sharpened copy made at
// each hidden-to-shown change and once more per "再次锐化", OK applying
// exactly that copy, Cancel and the close box changing nothing.
#include "FitRules.h"
#include "GuiFixture.h"
#include "Sharpen.h"
#include "UnitSharpen.h"

#include <QPushButton>
#include <QTest>

#include <sys/resource.h>

#include <fstream>
#include <sstream>

namespace {

using SharpenDialog = ProgramTest;

const TBitmap& Preview() { return std::as_const(*FormSharpen->ImgMain).Picture().Bitmap(); }

TBitmap Sharpened(TBitmap b, int passes) {
    for (int i = 0; i < passes; ++i) Sharpen3x3(b);
    return b;
}

TEST_F(SharpenDialog, DesignedControlsAndTabOrder) {
    EXPECT_EQ(FormSharpen->windowTitle(), QStringLiteral("锐化"));
    EXPECT_EQ(FormSharpen->Width(), 497);
    EXPECT_EQ(FormSharpen->Height(), 461);
    EXPECT_NE(FormSharpen->minimumSize(), FormSharpen->maximumSize()) << "the window is sizeable";
    EXPECT_EQ(FormSharpen->Panel1->geometry(), QRect(0, 1, 489, 345));
    EXPECT_EQ(FormSharpen->ImgMain->parentWidget(), FormSharpen->Panel1);
    EXPECT_TRUE(FormSharpen->ImgMain->Stretch());
    const std::tuple<QPushButton*, const char*, QRect> buttons[] = {
        {FormSharpen->BtnOK, "确定", {264, 372, 75, 25}},
        {FormSharpen->BtnCancel, "取消", {368, 372, 75, 25}},
        {FormSharpen->BtnSharpenMore, "再次锐化", {24, 372, 95, 25}},
    };
    for (const auto& [button, text, bounds] : buttons) {
        EXPECT_EQ(button->text(), QString::fromUtf8(text));
        EXPECT_EQ(button->geometry(), bounds) << text;
    }
    // Focus order: Panel1, OK, Cancel, "再次锐化".
    std::vector<QWidget*> order;
    QWidget* w = FormSharpen->Panel1;
    do {
        if (w == FormSharpen->Panel1 || qobject_cast<QPushButton*>(w)) order.push_back(w);
        w = w->nextInFocusChain();
    } while (w != FormSharpen->Panel1 && order.size() < 10);
    EXPECT_EQ(order, (std::vector<QWidget*>{FormSharpen->Panel1, FormSharpen->BtnOK, FormSharpen->BtnCancel,
                                            FormSharpen->BtnSharpenMore}));
}

// n presses and OK apply n + 1 passes, at full resolution, to the image of
// the show; Undo then gives that image back exactly.
TEST_F(SharpenDialog, EachPressAddsAPassAndOkAppliesTheShownImage) {
    const TBitmap before = Patterned(700, 420, 3);
    FormMain->ImgMain->SetBitmap(before);
    FormMain->show();
    QTest::mouseClick(FormMain->BtnSharpen, Qt::LeftButton);
    ASSERT_TRUE(FormSharpen->isVisible());
    const TFitBounds b = FitImageToPanel(489, 345, 700, 420);
    EXPECT_EQ(FormSharpen->ImgMain->geometry(), QRect(b.Left, b.Top, b.Width, b.Height));
    EXPECT_TRUE(Preview().SamePixels(Sharpened(before, 1)));
    EXPECT_TRUE(BmpSharpen.SamePixels(Sharpened(before, 1)));
    EXPECT_TRUE(Working().SamePixels(before)) << "showing changes nothing";

    for (int n = 1; n <= 3; ++n) {
        QTest::mouseClick(FormSharpen->BtnSharpenMore, Qt::LeftButton);
        EXPECT_TRUE(Preview().SamePixels(Sharpened(before, n + 1))) << n << " press(es)";
    }
    QTest::mouseClick(FormSharpen->BtnOK, Qt::LeftButton);
    EXPECT_TRUE(Working().SamePixels(Sharpened(before, 4)));
    EXPECT_TRUE(BmpUndo.SamePixels(before));
    EXPECT_FALSE(FormSharpen->isVisible());
    EXPECT_TRUE(Errors.Messages.empty());

    FormMain->BtnUndoClick();
    EXPECT_TRUE(Working().SamePixels(before));
}

// The dialog is modeless: a change to the working image while it is open
// does not reach the sharpened copy, and OK snapshots the image of its own
// moment before putting the earlier one, sharpened, in place.
TEST_F(SharpenDialog, OkAfterTheWorkingImageChangedSnapshotsTheNewOne) {
    const TBitmap shown = Patterned(300, 200, 1), later = Patterned(120, 90, 9);
    FormMain->ImgMain->SetBitmap(shown);
    FormSharpen->Show();
    FormMain->ImgMain->SetBitmap(later);
    QTest::mouseClick(FormMain->BtnSharpen, Qt::LeftButton);  // already visible: only raised
    FormSharpen->BtnSharpenMoreClick();
    FormSharpen->BtnOKClick();
    EXPECT_TRUE(BmpUndo.SamePixels(later));
    EXPECT_TRUE(Working().SamePixels(Sharpened(shown, 2)));
}

// Cancel and the close box only hide; the next show starts again from the
// working image with a single pass, in the panel's designed bounds even
// after the window was resized.
TEST_F(SharpenDialog, CancelAndCloseBoxChangeNothing) {
    const TBitmap before = Patterned(50, 40, 5), undo = BmpUndo;
    FormMain->ImgMain->SetBitmap(before);
    FormMain->show();
    for (bool closeBox : {false, true}) {
        FormSharpen->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FormSharpen));
        QTest::mouseClick(FormSharpen->BtnSharpenMore, Qt::LeftButton);
        if (closeBox) FormSharpen->close();
        else QTest::mouseClick(FormSharpen->BtnCancel, Qt::LeftButton);
        EXPECT_FALSE(FormSharpen->isVisible());
        EXPECT_TRUE(Working().SamePixels(before)) << closeBox;
        EXPECT_TRUE(BmpUndo.SamePixels(undo)) << closeBox;
        EXPECT_NE(FormSharpen, nullptr);
        FormSharpen->resize(700, 600);
    }
    FormSharpen->Show();
    EXPECT_TRUE(Preview().SamePixels(Sharpened(before, 1)));
    EXPECT_EQ(FormSharpen->Panel1->geometry(), QRect(0, 1, 489, 345));
    EXPECT_EQ(FormSharpen->ImgMain->geometry(), QRect(219, 152, 50, 40));  // one to one, centred
    EXPECT_TRUE(Errors.Messages.empty());
}

TEST_F(SharpenDialog, TinyAndEmptyImagesGoThroughUnchanged) {
    for (auto [w, h] : {std::pair{1, 1}, {2, 7}, {9, 2}, {0, 0}}) {
        const TBitmap before = Patterned(w, h, 6);
        FormMain->ImgMain->SetBitmap(before);
        FormSharpen->Show();
        FormSharpen->BtnSharpenMoreClick();
        FormSharpen->BtnOKClick();
        EXPECT_TRUE(Working().SamePixels(before)) << w << "x" << h;
        EXPECT_TRUE(BmpUndo.SamePixels(before)) << w << "x" << h;
    }
    EXPECT_TRUE(Errors.Messages.empty());
}

// Address space in use now, in bytes.
long long AddressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
    return 0;
}

// With no memory for the full-size copy the show reports the error, and OK
// must not then put the previous show's picture in place.
TEST_F(SharpenDialog, AShowWithoutMemoryLeavesOkNothingToApply) {
    const TBitmap first = Patterned(60, 50, 2);
    FormMain->ImgMain->SetBitmap(first);
    FormSharpen->Show();
    FormSharpen->BtnCancelClick();

    const TBitmap big = Patterned(4000, 3000, 7);  // 36 MB
    FormMain->ImgMain->SetBitmap(big);
    const TBitmap undo = BmpUndo;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    const long long inUse = AddressSpaceInUse();
    ASSERT_GT(inUse, 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(inUse + 16 * 1024 * 1024);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    FormSharpen->Show();
    setrlimit(RLIMIT_AS, &saved);

    ASSERT_EQ(Errors.Messages.size(), 1u);
    EXPECT_NE(Errors.Messages[0].find("内存不足"), std::string::npos) << Errors.Messages[0];
    FormSharpen->BtnSharpenMoreClick();
    FormSharpen->BtnOKClick();
    EXPECT_FALSE(FormSharpen->isVisible());
    EXPECT_TRUE(Working().SamePixels(big));
    EXPECT_TRUE(BmpUndo.SamePixels(undo));

    // With memory again the next show works as usual.
    FormSharpen->Show();
    FormSharpen->BtnOKClick();
    EXPECT_TRUE(Working().SamePixels(Sharpened(big, 1)));
    EXPECT_TRUE(BmpUndo.SamePixels(big));
}

}  // namespace
