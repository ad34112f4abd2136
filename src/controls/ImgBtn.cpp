#include "ImgBtn.h"

#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>

TImgBtn::TImgBtn(QWidget* parent) : TImage(parent) {}

void TImgBtn::SetPic(const TPicture& picture) {
    pic_ = picture;
    Show(pic_);
}

void TImgBtn::CMMouseEnter(TMouseMsg& msg) {
    if (!Supported) return;
    FMouseInside = true;
    Show(FButtonHeld ? picDown_ : picUp_);
    if (OnMouseEnter) OnMouseEnter(msg);
}

void TImgBtn::CMMouseLeave(TMouseMsg& msg) {
    if (!Supported) return;
    FMouseInside = false;
    Show(pic_);
    if (OnMouseLeave) OnMouseLeave(msg);
}

void TImgBtn::WMLButtonDown(TMouseMsg& msg) {
    if (!Supported) return;
    FButtonHeld = true;
    if (FMouseInside) Show(picDown_);
    if (OnMouseDown) OnMouseDown(msg);
}

void TImgBtn::WMLButtonUp(TMouseMsg& msg) {
    if (!Supported) return;
    FButtonHeld = false;
    if (FMouseInside) Show(picUp_);
    if (OnMouseUp) OnMouseUp(msg);
}

void TImgBtn::PointerCrossed(bool inside) {
    if (inside == pointerInside_) return;
    pointerInside_ = inside;
    TMouseMsg msg{inside ? TMouseMessage::MouseEnter : TMouseMessage::MouseLeave};
    if (inside) CMMouseEnter(msg);
    else CMMouseLeave(msg);
}

void TImgBtn::LostRelease(QPoint position) {
    if (!leftPressed_) return;
    leftPressed_ = false;
    TMouseMsg msg{TMouseMessage::LButtonUp, Qt::NoButton, position.x(), position.y()};
    WMLButtonUp(msg);
}

bool TImgBtn::event(QEvent* event) {
    // An explicit grab that is taken away: the release will not come here.
    if (event->type() == QEvent::UngrabMouse) LostRelease(mapFromGlobal(QCursor::pos()));
    return TImage::event(event);
}

void TImgBtn::WatchWindow() {
    if (watchedWindow_ == window()) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    watchedWindow_->installEventFilter(this);
}

bool TImgBtn::eventFilter(QObject* watched, QEvent* event) {
    // A modal window that opens now (Ctrl+O during a press or a hover)
    // blocks this window: the release goes to it, and so does the pointer,
    // with no exit reported here.
    if (watched == watchedWindow_ && event->type() == QEvent::WindowBlocked) {
        LostRelease(mapFromGlobal(QCursor::pos()));
        PointerCrossed(false);
    }
    return false;
}

void TImgBtn::enterEvent(QEnterEvent* event) {
    WatchWindow();
    // Coming back with no button held: whatever took the release, it is over.
    if (!(event->buttons() & Qt::LeftButton)) LostRelease(event->position().toPoint());
    PointerCrossed(true);
}

void TImgBtn::leaveEvent(QEvent*) {
    // While the button is held the pointer's movement decides; Qt's late
    // leave after a release outside repeats what movement already told.
    if (leftPressed_) return;
    PointerCrossed(false);
}

void TImgBtn::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) LostRelease(event->position().toPoint());
    if (leftPressed_) PointerCrossed(rect().contains(event->position().toPoint()));
    TImage::mouseMoveEvent(event);
}

void TImgBtn::mousePressEvent(QMouseEvent* event) {
    TImage::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    leftPressed_ = true;
    WatchWindow();
    const QPoint p = event->position().toPoint();
    // A press is proof that the pointer is over the control, even if no
    // entry was reported (a window that just appeared under the pointer).
    PointerCrossed(true);
    TMouseMsg msg{TMouseMessage::LButtonDown, event->buttons(), p.x(), p.y()};
    WMLButtonDown(msg);
}

void TImgBtn::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        TImage::mouseReleaseEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    // The release point may lie outside without any movement having said so.
    PointerCrossed(rect().contains(p));
    leftPressed_ = false;
    TImage::mouseReleaseEvent(event);  // fires the click first
    TMouseMsg msg{TMouseMessage::LButtonUp, event->buttons(), p.x(), p.y()};
    WMLButtonUp(msg);
}
