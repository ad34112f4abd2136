// The flat combo box and check box: which changes reach their events, and
// what the handlers see when they do.
#include "FlatCheckBox.h"
#include "FlatComboBox.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The box starts with text equal to its first item, yet no item is selected; the handler records
// Text() at each call, so the vector shows exactly what handlers see.
TEST(FlatComboBox, UserChangesRaiseOnChangeWithTheNewText) {
    TFlatComboBox box;
    box.SetText(QStringLiteral("像素"));
    box.SetItems({QStringLiteral("像素"), QStringLiteral("%")});
    EXPECT_EQ(box.currentIndex(), -1) << "no item selected";
    EXPECT_EQ(box.Text(), "像素");
    std::vector<std::string> seen;
    box.OnChange = [&] { seen.push_back(box.Text().toStdString()); };

    box.SetText(QStringLiteral("像素 "));
    EXPECT_TRUE(seen.empty()) << "a program's write is no user change";
    // From no selection the first Down selects "像素" and the second "%"; typing "5%" over the
    // selected text then reports "5" and "5%", and Return reports nothing more, so exactly four
    // texts are seen.
    QTest::keyClick(&box, Qt::Key_Down);
    QTest::keyClick(&box, Qt::Key_Down);
    box.lineEdit()->selectAll();
    QTest::keyClicks(&box, QStringLiteral("5%"));
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(seen, (std::vector<std::string>{"像素", "%", "5", "5%"}));
    EXPECT_EQ(box.count(), 2) << "Enter adds nothing to the list";
    EXPECT_EQ(box.Text(), "5%");
}

TEST(FlatCheckBox, OnClickSeesTheNewStateAndProgramWritesRaiseNothing) {
    TFlatCheckBox box(QStringLiteral("保持比例"));
    box.SetChecked(true);
    std::vector<bool> seen;
    box.OnClick = [&] { seen.push_back(box.Checked()); };
    box.SetChecked(false);
    box.SetChecked(true);
    EXPECT_TRUE(seen.empty());
    // The box is sized so the click at (6, 8) lands on it; the click turns it off and Space turns
    // it back on, and each handler call already sees the changed state.
    box.resize(121, 17);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, 8));
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_EQ(box.text(), "保持比例");
}

}  // namespace
