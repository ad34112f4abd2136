// Every command that replaces the working image hands pictures on without
// copying them: the snapshot takes the working image's own pixel buffer,
// Undo gives it back the same way, and nobody's pixels change on the way.
#include "GuiFixture.h"
#include "UnitAdjust.h"
#include "UnitResize.h"
#include "UnitRotate.h"
#include "UnitSharpen.h"
#include "UnitSmooth.h"

#include <QApplication>

#include <functional>

namespace {

using Sharing = ProgramTest;

// Returns the address of the pixel storage, so the checks below compare which buffer is used, not
// what it contains.
const std::uint8_t* Pixels(const TBitmap& b) { return b.Bits(); }

TEST_F(Sharing, OkTakesTheSnapshotWithoutCopyingAndUndoGivesItBack) {
    struct TCase {
        const char* name;
        std::function<void()> prepare, ok;
    };
    const TCase cases[] = {
        {"smoothing", [] { FormSmooth->Show(); }, [] { FormSmooth->BtnOKClick(); }},
        {"sharpening", [] { FormSharpen->Show(); }, [] { FormSharpen->BtnOKClick(); }},
        {"adjustment",
         [] {
             FormAdjust->Show();
             FormAdjust->Edit1->SetText(QStringLiteral("25"));
         },
         [] { FormAdjust->BtnOKClick(); }},
        {"rotation",
         [] {
             FormRotate->Show();
             FormRotate->ImgBtn2Click();
         },
         [] { FormRotate->BtnOKClick(); }},
        {"resize",
         [] {
             FormResize->Show();
             FormResize->Edit1->SetText(QStringLiteral("150"));
         },
         [] { FormResize->BtnOKClick(); }},
    };
    // Each case builds its own picture, so results from one case cannot carry into the next.
    for (const TCase& c : cases) {
        const TBitmap original = Patterned(120, 80, 5);
        FormMain->ImgMain->SetBitmap(original);
        const std::uint8_t* buffer = Pixels(original);
        // The working image must share the original's buffer to start with; otherwise the identity
        // checks after OK would prove nothing.
        ASSERT_EQ(Pixels(Working()), buffer) << c.name;
        c.prepare();
        // Lets the dialog finish its pending show events before OK is pressed.
        QApplication::processEvents();
        c.ok();

        EXPECT_EQ(Pixels(BmpUndo), buffer) << c.name << ": the snapshot is a copy";
        EXPECT_NE(Pixels(Working()), buffer) << c.name << ": the result was written over the snapshot";
        // A newly built Patterned(120, 80, 5) is the reference, since the original and the
        // snapshot share storage and cannot witness a write.
        EXPECT_TRUE(original.SamePixels(Patterned(120, 80, 5))) << c.name << ": a shared picture was written";

        FormMain->BtnUndoClick();
        // Undo must restore the snapshot's own buffer, not a copy of it.
        EXPECT_EQ(Pixels(Working()), buffer) << c.name << ": Undo copied the snapshot";
        EXPECT_TRUE(Working().SamePixels(original)) << c.name;
        EXPECT_TRUE(Errors.Messages.empty()) << c.name;
        // Hiding the dialogs makes the next case's Show a change from hidden to shown.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != FormMain) window->hide();
    }
}

}  // namespace
