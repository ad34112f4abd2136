// TImgBtn: an image control that behaves as a picture button. It shows Pic
// while the pointer is outside, PicUp while the pointer is over it with the
// left button up, PicDown while the pointer is over it with the left button
// held, and reports pointer entry and exit, press and release through
// events of its own. With Supported false it is a plain image control.
#pragma once

#include "Image.h"

#include <QPointer>

#include <functional>

// The message record passed to the four events: what happened, the mouse
// keys held, the position in the control's coordinates, and a result the
// handler may set. For entry and exit, Keys and the position hold nothing.
enum class TMouseMessage { MouseEnter, MouseLeave, LButtonDown, LButtonUp };

struct TMouseMsg {
    TMouseMessage Msg;
    Qt::MouseButtons Keys = Qt::NoButton;
    int XPos = 0;
    int YPos = 0;
    long Result = 0;
};

using TOnMouseEvent = std::function<void(TMouseMsg& Msg)>;

class TImgBtn : public TImage {
public:
    explicit TImgBtn(QWidget* parent = nullptr);

    const TPicture& Pic() const { return pic_; }
    const TPicture& PicDown() const { return picDown_; }
    const TPicture& PicUp() const { return picUp_; }
    // Setting Pic also shows it; setting PicDown or PicUp shows nothing new.
    void SetPic(const TPicture& picture);
    void SetPicDown(const TPicture& picture) { picDown_ = picture; }
    void SetPicUp(const TPicture& picture) { picUp_ = picture; }

    bool Supported = true;

    // Replace the image control's own press and release events, which this
    // control never calls.
    TOnMouseEvent OnMouseDown;
    TOnMouseEvent OnMouseEnter;
    TOnMouseEvent OnMouseLeave;
    TOnMouseEvent OnMouseUp;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The handlers of the four notifications.
    void CMMouseEnter(TMouseMsg& msg);
    void CMMouseLeave(TMouseMsg& msg);
    void WMLButtonDown(TMouseMsg& msg);
    void WMLButtonUp(TMouseMsg& msg);

    // Qt reports entry and exit to a widget that holds the mouse only after
    // the release; this turns pointer movement and Qt's events into one
    // notification per real crossing of the edge.
    void PointerCrossed(bool inside);
    void Show(const TPicture& picture) { Picture().Assign(picture); }
    // The release went elsewhere (a modal window took it, the grab was
    // lost): end the press as a release without a click.
    void LostRelease(QPoint position);
    // Follows the window this control is in, for what happens to it as a
    // whole (a modal window blocking it).
    void WatchWindow();

    TPicture pic_;
    TPicture picUp_;
    TPicture picDown_;
    bool FMouseInside = false;
    bool FButtonHeld = false;
    bool pointerInside_ = false;  // what the last notification said
    bool leftPressed_ = false;    // a left press on the control awaits its release
    QPointer<QWidget> watchedWindow_;
};
