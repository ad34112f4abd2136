// The resize dialog driven as the user drives it: typed keys, the focus
// moving between the fields, the unit boxes and the check box, and OK with
// its snapshot, refit and confirmation.
#include "FitRules.h"
#include "GuiFixture.h"
#include "PanelFitting.h"
#include "StretchNearest.h"
#include "UnitResize.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace {

class ResizeDialog : public ProgramTest {
protected:
    // The main window holds `working`; the dialog is shown from its button
    // and made the active window, so focus and typing work as for a user.
    void ShowWith(const TBitmap& working) {
        FormMain->ImgMain->SetBitmap(working);
        FormMain->show();
        QTest::mouseClick(FormMain->ButResize, Qt::LeftButton);
        ASSERT_TRUE(FormResize->isVisible());
        FormResize->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FormResize));
    }

    // Gives the field the focus and types over its whole text.
    static void TypeInto(TFlatEdit* edit, const char* keys) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(keys));
    }

    static std::string Text(const TFlatEdit* edit) { return edit->Text().toStdString(); }
    static std::pair<std::string, std::string> Fields() { return {Text(FormResize->Edit1), Text(FormResize->Edit2)}; }
    using P = std::pair<std::string, std::string>;

    // Picks list item `index` of a unit box with the arrow keys, as a user
    // without the mouse does.
    static void Pick(TFlatComboBox* combo, int index) {
        combo->setFocus();
        while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
    }

    static QRect FittedFor(int w, int h) {
        const TFitBounds b = FitImageToPanel(644, 515, w, h);
        return {b.Left, b.Top, b.Width, b.Height};
    }
};

TEST_F(ResizeDialog, ShowRecordsTheSizeAndStartsInPixels) {
    ShowWith(Patterned(40, 30));
    EXPECT_EQ(OrigWidth, 40);
    EXPECT_EQ(OrigHeight, 30);
    EXPECT_EQ(Fields(), (P{"40", "30"}));
    EXPECT_EQ(FormResize->FlatComboBox1->Text(), "像素 ");
    EXPECT_EQ(FormResize->FlatComboBox2->Text(), "像素 ");
    EXPECT_EQ(FormResize->FlatComboBox1->count(), 2);
    EXPECT_EQ(FormResize->FlatComboBox1->itemText(0), "像素");
    EXPECT_EQ(FormResize->FlatComboBox1->itemText(1), "%");
    EXPECT_TRUE(FormResize->FlatCheckBox1->Checked());
    EXPECT_TRUE(FormResize->Image1->isVisible());
    EXPECT_TRUE(FormResize->FlatCheckBox1->hasFocus());
    EXPECT_EQ(FormResize->FlatPanel1->geometry(), QRect(32, 24, 305, 145));
    EXPECT_EQ(FormResize->Edit1->geometry(), QRect(104, 32, 57, 19));
    EXPECT_EQ(FormResize->Image1->geometry(), QRect(232, 32, 25, 50));
    EXPECT_EQ(FormResize->BtnOK->text(), "确定");

    // While shown, nothing is recorded again, even when the button is
    // pressed with another picture in the main window.
    TypeInto(FormResize->Edit1, "20");
    FormMain->ImgMain->SetBitmap(Patterned(10, 10));
    QTest::mouseClick(FormMain->ButResize, Qt::LeftButton);
    EXPECT_EQ(OrigWidth, 40);
    EXPECT_EQ(Fields(), (P{"20", "15"}));
    // Hidden and shown again: the new size, in pixels again.
    Pick(FormResize->FlatComboBox1, 1);
    FormResize->Hide();
    FormResize->Show();
    EXPECT_EQ(OrigWidth, 10);
    EXPECT_EQ(Fields(), (P{"10", "10"}));
    EXPECT_EQ(FormResize->FlatComboBox1->Text(), "像素 ");
    EXPECT_EQ(FormResize->FlatComboBox2->Text(), "像素 ");
    EXPECT_TRUE(Errors.Messages.empty());
}

TEST_F(ResizeDialog, PixelCouplingTruncatesAndTheFocusEndsTheEcho) {
    ShowWith(Patterned(3, 2));
    TypeInto(FormResize->Edit1, "9");
    EXPECT_EQ(Fields(), (P{"9", "6"}));
    // 4 * 2 div 3 = 2; were the echo not stopped by the focus, the width
    // would come back as 2 * 3 div 2 = 3.
    TypeInto(FormResize->Edit1, "4");
    EXPECT_EQ(Fields(), (P{"4", "2"}));
    TypeInto(FormResize->Edit2, "3");
    EXPECT_EQ(Fields(), (P{"4", "3"}));  // 3 * 3 div 2 = 4
    TypeInto(FormResize->Edit2, "7");
    EXPECT_EQ(Fields(), (P{"10", "7"}));  // 7 * 3 div 2 = 10

    // Emptying a field leaves the other as it was; OK then does nothing.
    QTest::keyClick(FormResize->Edit2, Qt::Key_Backspace);
    EXPECT_EQ(Fields(), (P{"10", ""}));
    QTest::mouseClick(FormResize->BtnOK, Qt::LeftButton);
    EXPECT_TRUE(FormResize->isVisible());
    EXPECT_TRUE(Working().SamePixels(Patterned(3, 2)));
    EXPECT_TRUE(Errors.Notices.empty());
    EXPECT_TRUE(Errors.Messages.empty());
}

TEST_F(ResizeDialog, PercentCopiesTheTextAndOkTruncatesOfTheRecordedSize) {
    const TBitmap before = Patterned(101, 60, 3);
    ShowWith(before);
    Pick(FormResize->FlatComboBox1, 1);
    EXPECT_EQ(FormResize->FlatComboBox2->Text(), "%");
    EXPECT_EQ(Fields(), (P{"100", "100"}));
    TypeInto(FormResize->Edit2, "75");
    EXPECT_EQ(Fields(), (P{"75", "75"}));
    TypeInto(FormResize->Edit1, "50");
    EXPECT_EQ(Fields(), (P{"50", "50"}));

    QTest::mouseClick(FormResize->BtnOK, Qt::LeftButton);
    // 50 * 101 div 100 = 50, 50 * 60 div 100 = 30; the message names pixels.
    EXPECT_EQ(Working().Width(), 50);
    EXPECT_EQ(Working().Height(), 30);
    EXPECT_TRUE(Working().SamePixels(StretchNearestLiteral(before, 50, 30)));
    ASSERT_EQ(Errors.Notices.size(), 1u);
    EXPECT_EQ(Errors.Notices[0], "大小改变!  宽度      50 (像素) * 高度    30 (像素) ");
    EXPECT_FALSE(FormResize->isVisible());
}

TEST_F(ResizeDialog, UnitBoxesMirrorEachOtherAndResetTheFields) {
    ShowWith(Patterned(40, 30));
    TypeInto(FormResize->Edit1, "8");
    // "%" chosen in the height's box switches the width's box too.
    Pick(FormResize->FlatComboBox2, 1);
    EXPECT_EQ(FormResize->FlatComboBox1->Text(), "%");
    EXPECT_EQ(FormResize->FlatComboBox2->Text(), "%");
    EXPECT_EQ(Fields(), (P{"100", "100"}));
    Pick(FormResize->FlatComboBox2, 0);
    EXPECT_EQ(FormResize->FlatComboBox1->Text(), "像素");
    EXPECT_EQ(Fields(), (P{"40", "30"}));

    // Typed into the box: any text with "%" in it is percent.
    FormResize->FlatComboBox1->setFocus();
    FormResize->FlatComboBox1->lineEdit()->selectAll();
    QTest::keyClicks(FormResize->FlatComboBox1, QStringLiteral("pc%"));
    EXPECT_EQ(FormResize->FlatComboBox2->Text(), "pc%");
    EXPECT_EQ(Fields(), (P{"100", "100"}));
    QTest::keyClick(FormResize->FlatComboBox1, Qt::Key_Backspace);
    EXPECT_EQ(FormResize->FlatComboBox2->Text(), "pc");
    EXPECT_EQ(Fields(), (P{"40", "30"}));
    // A program's own write raises no change.
    FormResize->FlatComboBox1->SetText(QStringLiteral("%"));
    EXPECT_EQ(FormResize->FlatComboBox2->Text(), "pc");
    EXPECT_TRUE(Errors.Messages.empty());
}

TEST_F(ResizeDialog, UncheckingResetsHidesTheLinkAndDecouples) {
    const TBitmap before = Patterned(40, 30, 5);
    ShowWith(before);
    TypeInto(FormResize->Edit1, "20");
    EXPECT_EQ(Fields(), (P{"20", "15"}));

    QTest::mouseClick(FormResize->FlatCheckBox1, Qt::LeftButton);
    EXPECT_FALSE(FormResize->FlatCheckBox1->Checked());
    EXPECT_FALSE(FormResize->Image1->isVisible());
    EXPECT_EQ(Fields(), (P{"40", "30"}));
    TypeInto(FormResize->Edit1, "10");
    TypeInto(FormResize->Edit2, "45");
    EXPECT_EQ(Fields(), (P{"10", "45"}));

    // The space bar toggles it too, and checking resets as well: in
    // percent mode to 100 and 100.
    Pick(FormResize->FlatComboBox1, 1);
    TypeInto(FormResize->Edit1, "30");
    FormResize->FlatCheckBox1->setFocus();
    QTest::keyClick(FormResize->FlatCheckBox1, Qt::Key_Space);
    EXPECT_TRUE(FormResize->FlatCheckBox1->Checked());
    EXPECT_TRUE(FormResize->Image1->isVisible());
    EXPECT_EQ(Fields(), (P{"100", "100"}));

    // Unchecked, OK changes the proportions as entered.
    QTest::keyClick(FormResize->FlatCheckBox1, Qt::Key_Space);
    Pick(FormResize->FlatComboBox1, 0);
    TypeInto(FormResize->Edit1, "10");
    TypeInto(FormResize->Edit2, "45");
    QTest::mouseClick(FormResize->BtnOK, Qt::LeftButton);
    EXPECT_TRUE(Working().SamePixels(StretchNearestLiteral(before, 10, 45)));
    EXPECT_EQ(FormMain->ImgMain->geometry(), FittedFor(10, 45));

    // The box keeps its state across shows.
    FormResize->Show();
    EXPECT_FALSE(FormResize->FlatCheckBox1->Checked());
    EXPECT_FALSE(FormResize->Image1->isVisible());
}

TEST_F(ResizeDialog, OnlyDigitsBackspaceAndEnterAreTyped) {
    ShowWith(Patterned(40, 30));
    FormResize->FlatCheckBox1->SetChecked(false);
    TypeInto(FormResize->Edit1, "a-1. 2x+3,");
    EXPECT_EQ(Text(FormResize->Edit1), "123");
    QTest::keyClick(FormResize->Edit1, Qt::Key_Backspace);
    QTest::keyClick(FormResize->Edit1, Qt::Key_Return);
    EXPECT_EQ(Text(FormResize->Edit1), "12");
    QChar key(u'-');
    FormResize->Edit2KeyPress(key);
    EXPECT_TRUE(key.isNull());
    for (char16_t passes : {u'0', u'9', char16_t{8}, char16_t{13}}) {
        key = QChar(passes);
        FormResize->Edit1KeyPress(key);
        EXPECT_EQ(key, QChar(passes));
    }
}

TEST_F(ResizeDialog, TextThatIsNoIntegerIsReportedAndChangesNothing) {
    const TBitmap before = Patterned(40, 30, 7);
    ShowWith(before);
    const TBitmap undo = BmpUndo;
    // Pasted: the key filter never sees it.
    QApplication::clipboard()->setText(QStringLiteral("12ab"));
    FormResize->Edit1->setFocus();
    FormResize->Edit1->selectAll();
    FormResize->Edit1->paste();
    ASSERT_EQ(Text(FormResize->Edit1), "12ab");
    ASSERT_EQ(Errors.Messages.size(), 1u) << "the coupling converts it";
    EXPECT_EQ(Errors.Messages[0], ErrorBoxText("'12ab' 并非有效的整数值"));
    EXPECT_EQ(Text(FormResize->Edit2), "30");

    QTest::mouseClick(FormResize->BtnOK, Qt::LeftButton);
    ASSERT_EQ(Errors.Messages.size(), 2u);
    EXPECT_EQ(Errors.Messages[1], ErrorBoxText("'12ab' 并非有效的整数值"));

    // Typed digits beyond the 32-bit range: the same report, and the width
    // keeps what the last valid height gave (214748364 * 40 div 30).
    TypeInto(FormResize->Edit2, "2147483648");
    ASSERT_EQ(Errors.Messages.size(), 3u);
    EXPECT_EQ(Errors.Messages[2], ErrorBoxText("'2147483648' 并非有效的整数值"));
    EXPECT_EQ(Text(FormResize->Edit1), "286331152");

    EXPECT_TRUE(Working().SamePixels(before));
    EXPECT_TRUE(BmpUndo.SamePixels(undo));
    EXPECT_TRUE(FormResize->isVisible());
    EXPECT_TRUE(Errors.Notices.empty());
}

TEST_F(ResizeDialog, ProductsAreWideAndOversizeIsRefusedBeforeAnyChange) {
    const TBitmap before = Patterned(40, 30, 9);
    ShowWith(before);
    const TBitmap undo = BmpUndo;
    const QRect bounds = FormMain->ImgMain->geometry();
    // 2000000000 * 30 div 40 needs more than 32 bits on the way.
    TypeInto(FormResize->Edit1, "2000000000");
    EXPECT_EQ(Text(FormResize->Edit2), "1500000000");
    QTest::mouseClick(FormResize->BtnOK, Qt::LeftButton);
    ASSERT_EQ(Errors.Messages.size(), 1u);
    EXPECT_NE(Errors.Messages[0].find("图像过大"), std::string::npos) << Errors.Messages[0];

    // In percent the product of OK is wide too: 60000000 % of 40 x 30.
    Pick(FormResize->FlatComboBox1, 1);
    TypeInto(FormResize->Edit1, "60000000");
    QTest::mouseClick(FormResize->BtnOK, Qt::LeftButton);
    ASSERT_EQ(Errors.Messages.size(), 2u);
    EXPECT_NE(Errors.Messages[1].find("24000000 × 18000000"), std::string::npos) << Errors.Messages[1];

    EXPECT_TRUE(Working().SamePixels(before));
    EXPECT_TRUE(BmpUndo.SamePixels(undo));
    EXPECT_EQ(FormMain->ImgMain->geometry(), bounds);
    EXPECT_TRUE(FormResize->isVisible());
    EXPECT_TRUE(Errors.Notices.empty());
}

TEST_F(ResizeDialog, OkWithZeroMakesAnEmptyImageAndLaterShowsDivideByNothing) {
    ShowWith(Patterned(50, 30));
    Pick(FormResize->FlatComboBox1, 1);
    FormResize->FlatCheckBox1->SetChecked(false);
    TypeInto(FormResize->Edit1, "1");  // 1 % of 50 truncates to 0
    QTest::mouseClick(FormResize->BtnOK, Qt::LeftButton);
    EXPECT_EQ(Working().Width(), 0);
    EXPECT_EQ(Working().Height(), 30);
    EXPECT_EQ(FormMain->ImgMain->geometry(), FittedFor(0, 30));
    ASSERT_EQ(Errors.Notices.size(), 1u);
    EXPECT_EQ(Errors.Notices[0], "大小改变!  宽度      0 (像素) * 高度    30 (像素) ");

    // Recorded width 0: the coupling has no ratio and leaves the other
    // field alone, without an error.
    FormResize->FlatCheckBox1->SetChecked(true);
    ShowWith(Working());
    EXPECT_EQ(Fields(), (P{"0", "30"}));
    TypeInto(FormResize->Edit1, "5");
    EXPECT_EQ(Fields(), (P{"5", "30"}));
    TypeInto(FormResize->Edit2, "12");
    EXPECT_EQ(Fields(), (P{"0", "12"}));  // 12 * 0 div 30
    TypeInto(FormResize->Edit2, "0");
    QTest::mouseClick(FormResize->BtnOK, Qt::LeftButton);
    EXPECT_TRUE(Working().Empty());
    EXPECT_EQ(FormMain->ImgMain->geometry(), QRect(322, 257, 0, 0));
    ASSERT_EQ(Errors.Notices.size(), 2u);
    EXPECT_EQ(Errors.Notices[1], "大小改变!  宽度      0 (像素) * 高度    0 (像素) ");
    EXPECT_TRUE(Errors.Messages.empty());

    // From nothing, enlarging gives black.
    ShowWith(Working());
    FormResize->FlatCheckBox1->SetChecked(false);
    TypeInto(FormResize->Edit1, "3");
    TypeInto(FormResize->Edit2, "2");
    QTest::mouseClick(FormResize->BtnOK, Qt::LeftButton);
    EXPECT_TRUE(Working().SamePixels(TBitmap(3, 2)));
    EXPECT_TRUE(Errors.Messages.empty());
}

TEST_F(ResizeDialog, OkAtFullSizeStillTakesTheSnapshotAndConfirms) {
    const TBitmap before = Patterned(433, 529, 2);
    FormMain->ImgMain->SetBounds(0, 0, 10, 10);  // so the refit shows
    ShowWith(before);
    QTest::mouseClick(FormResize->BtnOK, Qt::LeftButton);
    EXPECT_TRUE(Working().SamePixels(before));
    EXPECT_TRUE(BmpUndo.SamePixels(before));
    EXPECT_EQ(FormMain->ImgMain->geometry(), QRect(111, 0, 421, 515));
    ASSERT_EQ(Errors.Notices.size(), 1u);
    EXPECT_EQ(Errors.Notices[0], "大小改变!  宽度      433 (像素) * 高度    529 (像素) ");
    EXPECT_FALSE(FormResize->isVisible());

    // 100 % twice does the same.
    FormMain->ImgMain->SetBitmap(Patterned(40, 30, 1));
    BmpUndo = TBitmap();
    ShowWith(Working());
    Pick(FormResize->FlatComboBox2, 1);
    QTest::mouseClick(FormResize->BtnOK, Qt::LeftButton);
    EXPECT_TRUE(Working().SamePixels(Patterned(40, 30, 1)));
    EXPECT_TRUE(BmpUndo.SamePixels(Patterned(40, 30, 1)));
    ASSERT_EQ(Errors.Notices.size(), 2u);
    EXPECT_EQ(Errors.Notices[1], "大小改变!  宽度      40 (像素) * 高度    30 (像素) ");
}

TEST_F(ResizeDialog, UndoAfterResizeShowsTheEarlierPictureUndistorted) {
    const TBitmap before = Patterned(1200, 900, 4);
    ShowWith(before);
    TypeInto(FormResize->Edit2, "1600");
    EXPECT_EQ(Fields(), (P{"2133", "1600"}));
    QTest::mouseClick(FormResize->BtnOK, Qt::LeftButton);
    EXPECT_TRUE(Working().SamePixels(StretchNearestLiteral(before, 2133, 1600)));
    EXPECT_EQ(FormMain->ImgMain->geometry(), FittedFor(2133, 1600));

    FormMain->BtnUndoClick();
    EXPECT_TRUE(Working().SamePixels(before));
    EXPECT_EQ(FormMain->ImgMain->geometry(), FittedFor(1200, 900));
}

TEST_F(ResizeDialog, AStaleRecordedSizeNeverReadsOutsideTheImage) {
    ShowWith(Patterned(400, 300));
    // Replaced by a smaller picture while the dialog stays open.
    const TBitmap current = Patterned(10, 8, 6);
    FormMain->ImgMain->SetBitmap(current);
    QTest::mouseClick(FormResize->BtnOK, Qt::LeftButton);
    EXPECT_TRUE(Working().SamePixels(StretchNearestLiteral(current, 400, 300)));

    // Percent still counts from the recorded size.
    ShowWith(Patterned(400, 300));
    FormMain->ImgMain->SetBitmap(current);
    Pick(FormResize->FlatComboBox1, 1);
    TypeInto(FormResize->Edit1, "10");
    QTest::mouseClick(FormResize->BtnOK, Qt::LeftButton);
    EXPECT_TRUE(Working().SamePixels(StretchNearestLiteral(current, 40, 30)));
    EXPECT_TRUE(Errors.Messages.empty());
}

TEST_F(ResizeDialog, CancelAndTheCloseBoxOnlyHide) {
    const TBitmap before = Patterned(40, 30);
    ShowWith(before);
    const TBitmap undo = BmpUndo;
    TypeInto(FormResize->Edit1, "10");
    QTest::mouseClick(FormResize->BtnCancel, Qt::LeftButton);
    EXPECT_FALSE(FormResize->isVisible());
    ShowWith(before);
    FormResize->close();
    EXPECT_FALSE(FormResize->isVisible());
    EXPECT_TRUE(Working().SamePixels(before));
    EXPECT_TRUE(BmpUndo.SamePixels(undo));
    EXPECT_TRUE(Errors.Notices.empty());
}

}  // namespace
