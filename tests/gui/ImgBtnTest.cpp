// The image button: its picture table, its four events and their order
// against the click, and Supported false.
#include "GuiFixture.h"
#include "ImgBtn.h"

#include <QEnterEvent>
#include <QMouseEvent>

#include <functional>
#include <memory>
#include <string>

namespace {

// The steps a probe can drive; moves hold the left button, while releases report it released with
// no button held.
enum class Act { Enter, Leave, Press, MoveOut, MoveIn, ReleaseIn, ReleaseOut };

// With auto-size the button is 10 x 10, so (5, 5) lies inside it and x 40 lies past its right
// edge.
const QPoint kInside(5, 5);
const QPoint kOutside(40, 5);

// A shown 10 x 10 button with three one-colour pictures and every event
// written to a log, each with the picture shown at that moment.
struct TProbe {
    TProbe() {
        // Auto-size is on before the pictures are set, so the button takes Pic's size; the three
        // one-colour pictures all differ, which lets Shown() tell them apart by pixels.
        btn.SetAutoSize(true);
        btn.SetPic(TPicture(Filled(10, 10, 0, 160, 0)));
        btn.SetPicUp(TPicture(Filled(10, 10, 0, 0, 200)));
        btn.SetPicDown(TPicture(Filled(10, 10, 128, 128, 0)));
        btn.show();
        // All handlers append to one log, and the click and the four message handlers also name
        // the picture shown at that moment, so the log fixes the order of events against picture
        // changes.
        btn.OnClick = [this] { log += "click:" + Shown() + " "; };
        btn.OnMouseMove = [this](Qt::MouseButtons, int x, int y) {
            log += "move:" + std::to_string(x) + "," + std::to_string(y) + " ";
        };
        btn.OnMouseEnter = [this](TMouseMsg& m) { Record("enter", m); };
        btn.OnMouseLeave = [this](TMouseMsg& m) { Record("leave", m); };
        btn.OnMouseDown = [this](TMouseMsg& m) { Record("down", m); };
        btn.OnMouseUp = [this](TMouseMsg& m) { Record("up", m); };
    }

    // Keeps the last message so tests can check its kind, position and held buttons.
    void Record(const char* what, const TMouseMsg& m) {
        log += std::string(what) + ":" + Shown() + " ";
        last = m;
    }

    // Compares pixels with each stored picture in turn; "other" means the shown bitmap matches
    // none of them.
    std::string Shown() const {
        const TBitmap& shown = btn.Picture().Bitmap();
        if (shown.SamePixels(btn.Pic().Bitmap())) return "Pic";
        if (shown.SamePixels(btn.PicUp().Bitmap())) return "PicUp";
        if (shown.SamePixels(btn.PicDown().Bitmap())) return "PicDown";
        return "other";
    }

    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        // The event is sent, not posted, so the button has handled it before the call returns and
        // Shown() right after reflects it.
        QMouseEvent e(type, QPointF(p), QPointF(btn.mapToGlobal(p)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&btn, &e);
    }

    void Do(Act act) {
        switch (act) {
            case Act::Enter: {
                QEnterEvent e{QPointF(kInside), QPointF(kInside), QPointF(btn.mapToGlobal(kInside))};
                QApplication::sendEvent(&btn, &e);
                break;
            }
            case Act::Leave: {
                // A bare Leave with no position, as Qt delivers it both when the pointer exits and
                // late, after a release outside.
                QEvent e(QEvent::Leave);
                QApplication::sendEvent(&btn, &e);
                break;
            }
            case Act::Press: Mouse(QEvent::MouseButtonPress, kInside, Qt::LeftButton, Qt::LeftButton); break;
            case Act::MoveOut: Mouse(QEvent::MouseMove, kOutside, Qt::NoButton, Qt::LeftButton); break;
            case Act::MoveIn: Mouse(QEvent::MouseMove, kInside, Qt::NoButton, Qt::LeftButton); break;
            case Act::ReleaseIn: Mouse(QEvent::MouseButtonRelease, kInside, Qt::LeftButton, Qt::NoButton); break;
            case Act::ReleaseOut: Mouse(QEvent::MouseButtonRelease, kOutside, Qt::LeftButton, Qt::NoButton); break;
        }
    }

    TImgBtn btn;
    std::string log;
    // Holds a MouseEnter message until a handler overwrites it.
    TMouseMsg last{TMouseMessage::MouseEnter};
};

struct Step {
    Act act;
    const char* shown;
};

// Each scenario starts from a fresh probe showing Pic, checks the picture after every step and
// counts "click" in the log; for example "leave and come back while held" runs PicUp, PicDown,
// Pic, PicDown, PicUp and clicks once because the release is inside.
TEST(ImgBtn, PictureTable) {
    struct Scenario {
        const char* name;
        std::vector<Step> steps;
        int clicks;
    };
    // The scenario pressed in a new window has no Enter before Press, so the button must show
    // PicDown even though it never saw the pointer arrive.
    const Scenario scenarios[] = {
        {"click", {{Act::Enter, "PicUp"}, {Act::Press, "PicDown"}, {Act::ReleaseIn, "PicUp"}, {Act::Leave, "Pic"}}, 1},
        {"leave and come back while held",
         {{Act::Enter, "PicUp"}, {Act::Press, "PicDown"}, {Act::MoveOut, "Pic"}, {Act::MoveIn, "PicDown"},
          {Act::ReleaseIn, "PicUp"}},
         1},
        // Qt tells a widget that holds the mouse of the exit only after the
        // release; that late leave must change nothing.
        {"released outside",
         {{Act::Enter, "PicUp"}, {Act::Press, "PicDown"}, {Act::MoveOut, "Pic"}, {Act::ReleaseOut, "Pic"},
          {Act::Leave, "Pic"}},
         0},
        {"released outside without a move first",
         {{Act::Enter, "PicUp"}, {Act::Press, "PicDown"}, {Act::ReleaseOut, "Pic"}, {Act::Leave, "Pic"}},
         0},
        {"pressed in a window that appeared under the pointer", {{Act::Press, "PicDown"}, {Act::ReleaseIn, "PicUp"}}, 1},
        {"hover only", {{Act::Enter, "PicUp"}, {Act::Leave, "Pic"}, {Act::Enter, "PicUp"}}, 0},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        TProbe probe;
        EXPECT_EQ(probe.Shown(), "Pic");
        int i = 0;
        for (const Step& step : s.steps) {
            probe.Do(step.act);
            EXPECT_EQ(probe.Shown(), step.shown) << "after step " << i++;
        }
        int clicks = 0;
        // Each search resumes one past the last hit, so each "click:" entry in the log counts
        // once.
        for (std::size_t at = probe.log.find("click"); at != std::string::npos; at = probe.log.find("click", at + 1))
            ++clicks;
        EXPECT_EQ(clicks, s.clicks) << probe.log;
    }
}

// The final log fixes the order: the click handler runs while PicDown is still shown, and only
// then does the button show PicUp and call OnMouseUp.
TEST(ImgBtn, ClickRunsBeforePicUpAndOnMouseUp) {
    TProbe probe;
    probe.Do(Act::Enter);
    probe.Do(Act::Press);
    EXPECT_EQ(probe.last.Msg, TMouseMessage::LButtonDown);
    EXPECT_EQ(probe.last.XPos, kInside.x());
    EXPECT_EQ(probe.last.YPos, kInside.y());
    EXPECT_TRUE(probe.last.Keys & Qt::LeftButton);
    probe.Do(Act::ReleaseIn);
    EXPECT_EQ(probe.last.Msg, TMouseMessage::LButtonUp);
    probe.Do(Act::Leave);
    EXPECT_EQ(probe.log, "enter:PicUp down:PicDown click:PicDown up:PicUp leave:Pic ");
}

// The leave is logged at the move out, before the move handler runs, and Qt's late Leave adds
// nothing; OnMouseUp still runs, with Pic shown and the release point (40, 5), but no click
// appears.
TEST(ImgBtn, ReleaseOutsideStillCallsOnMouseUpButNoClick) {
    TProbe probe;
    probe.Do(Act::Enter);
    probe.Do(Act::Press);
    probe.Do(Act::MoveOut);
    probe.Do(Act::ReleaseOut);
    probe.Do(Act::Leave);  // Qt's late one
    EXPECT_EQ(probe.log, "enter:PicUp down:PicDown leave:Pic move:40,5 up:Pic ");
    EXPECT_EQ(probe.last.XPos, kOutside.x());
}

TEST(ImgBtn, APressWhoseReleaseWentElsewhereEndsWithoutAClick) {
    // Whatever says the release is gone, the button stops showing PicDown,
    // calls OnMouseUp once and fires no click; the next click works.
    struct TLoss {
        const char* name;
        std::function<void(TProbe&)> happen;
        const char* shown;
    };
    // Four ways a held press can be lost; the last two check only that PicDown is gone, leaving
    // the picture shown after it unchecked.
    const TLoss losses[] = {
        {"an entry with no button held",
         [](TProbe& p) {
             QEnterEvent e{QPointF(kInside), QPointF(kInside), QPointF(p.btn.mapToGlobal(kInside))};
             QApplication::sendEvent(&p.btn, &e);  // QEnterEvent carries no buttons
         },
         "PicUp"},
        {"a move with no button held", [](TProbe& p) { p.Mouse(QEvent::MouseMove, kInside, Qt::NoButton, Qt::NoButton); },
         "PicUp"},
        {"the grab taken away",
         [](TProbe& p) {
             QEvent e(QEvent::UngrabMouse);
             QApplication::sendEvent(&p.btn, &e);
         },
         nullptr},
        {"its window blocked by a modal one",
         [](TProbe& p) {
             QEvent e(QEvent::WindowBlocked);
             QApplication::sendEvent(p.btn.window(), &e);
         },
         nullptr},
    };
    for (const TLoss& loss : losses) {
        SCOPED_TRACE(loss.name);
        TProbe probe;
        probe.Do(Act::Enter);
        probe.Do(Act::Press);
        ASSERT_EQ(probe.Shown(), "PicDown");
        // Cleared so the checks below see only what the loss itself logged.
        probe.log.clear();
        loss.happen(probe);
        EXPECT_NE(probe.Shown(), "PicDown");
        if (loss.shown) EXPECT_EQ(probe.Shown(), loss.shown);
        EXPECT_EQ(probe.log.find("click"), std::string::npos) << probe.log;
        EXPECT_NE(probe.log.find("up:"), std::string::npos) << probe.log;
        // A second full click on the same probe must work as usual, so the lost press may leave no
        // state behind.
        probe.log.clear();
        probe.Do(Act::Enter);
        probe.Do(Act::Press);
        probe.Do(Act::ReleaseIn);
        EXPECT_EQ(probe.Shown(), "PicUp");
        EXPECT_NE(probe.log.find("click:PicDown"), std::string::npos) << probe.log;
    }
}

// With Supported false the picture stays Pic through a whole click and the four message handlers
// log nothing.
TEST(ImgBtn, UnsupportedIsAPlainImage) {
    TProbe probe;
    probe.btn.Supported = false;
    for (Act act : {Act::Enter, Act::Press, Act::MoveOut, Act::MoveIn, Act::ReleaseIn, Act::Leave}) {
        probe.Do(act);
        EXPECT_EQ(probe.Shown(), "Pic");
    }
    // Only the image control's own events remain: the moves and the click.
    EXPECT_EQ(probe.log, "move:40,5 move:5,5 click:Pic ");
}

TEST(ImgBtn, SettersAndAChangedPicUpWaitForTheNextStateChange) {
    TProbe probe;
    const TPicture yellow(Filled(10, 10, 0, 220, 220));
    // Setting PicDown only stores the picture; nothing shown changes until a press.
    probe.btn.SetPicDown(yellow);
    EXPECT_EQ(probe.Shown(), "Pic");  // setting PicDown shows nothing new
    // The original PicDown is put back so that, after the release below, yellow on screen can only
    // come from the new PicUp.
    probe.btn.SetPicDown(TPicture(Filled(10, 10, 128, 128, 0)));

    probe.Do(Act::Enter);
    // Copies the red PicUp shown after Enter, so the check below proves a new PicUp does not
    // replace the picture already shown.
    const TBitmap red = probe.btn.Picture().Bitmap();
    probe.btn.SetPicUp(yellow);
    EXPECT_TRUE(probe.btn.Picture().Bitmap().SamePixels(red));
    probe.Do(Act::Press);
    probe.Do(Act::ReleaseIn);
    EXPECT_TRUE(probe.btn.Picture().Bitmap().SamePixels(yellow.Bitmap()));

    // Setting Pic shows it at once, and auto-size takes its size.
    const TPicture wide(Filled(20, 8, 9, 9, 9));
    probe.btn.SetPic(wide);
    EXPECT_TRUE(probe.btn.Picture().Bitmap().SamePixels(wide.Bitmap()));
    EXPECT_EQ(probe.btn.size(), QSize(20, 8));
}

}  // namespace
