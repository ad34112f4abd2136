// TForm: a top-level window with the life of a designed form. Its creation
// handler runs once, right after the global reference to it has been set;
// its show handler runs each time it goes from hidden to visible (and only
// then); its close box only hides it unless the form says otherwise.
//
// Sizes. A designed form has an outer size (frame and title bar included),
// but on Qt the frame belongs to the window manager, which may not even
// exist (offscreen, bare X). So the outer size is kept as a design value and
// the client area is that size less a fixed classic frame (kFrameWidth x
// kFrameHeight: a 3-pixel single border on each side and a 26-pixel caption
// over a 3-pixel bottom border). Width() and Height() report the outer size,
// whatever the window manager draws; Left() and Top() are the frame's
// top-left corner, which is what Qt positions for a top-level window.
//
// The first form created is the application's main form; every form created
// while it exists is owned by it: a tool window that stays above it, has no
// taskbar entry of its own and is minimised with it, yet stays modeless.
// Keys: Enter clicks the focused push button of any form, and Escape closes
// an owned form the way its Cancel button ("取消") does.
#pragma once

#include "ErrorBox.h"

#include <QAbstractButton>
#include <QFont>
#include <QWidget>

#include <functional>

class TForm : public QWidget {
public:
    static constexpr int kFrameWidth = 6;
    static constexpr int kFrameHeight = 32;

    explicit TForm(QWidget* parent = nullptr);

    int Left() const;
    int Top() const;
    void SetLeft(int left);
    void SetTop(int top);

    // Outer size. Setting it resizes the client area to outer less frame.
    int Width() const { return outerWidth_; }
    int Height() const { return outerHeight_; }
    void SetWidth(int width);
    void SetHeight(int height);
    void SetClientSize(int width, int height);

    // Fixed single border: the user cannot resize; title bar with system
    // menu, minimise and close only.
    void SetFixedBorder(bool fixed);

    // Modeless show; a visible form is only brought to the front.
    void Show();
    void Hide() { hide(); }

    // The rank in which CreateForm made this form (0 = first).
    int CreationOrder() const { return creationOrder_; }

    // The form that owns this one (the main form), or nullptr.
    TForm* Owner() const { return owner_; }

    void setVisible(bool visible) override;

protected:
    virtual void FormCreate() {}
    virtual void FormShow() {}
    // The close box: runs before the window hides. Forms are never
    // destroyed by closing; the main window's owner ends the program.
    virtual void FormClose() {}
    // Asked before the close box closes the form: false keeps it open. An
    // error raised here is reported and keeps it open too.
    virtual bool FormCloseQuery() { return true; }

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplySize();
    void ApplyWindowFlags();
    void SetOwner(TForm* owner);

    int outerWidth_ = 0;
    int outerHeight_ = 0;
    bool fixed_ = false;
    bool showing_ = false;
    int creationOrder_ = -1;
    TForm* owner_ = nullptr;

    template <class T>
    friend void CreateForm(T*& reference);
    void RunCreate();
};

// The application's main form: the first form CreateForm made that still
// exists, or nullptr.
TForm* MainForm();

// The program's window font: "宋体" at 12 pixels, falling back to an
// installed font that has the Chinese glyphs, so no text shows as boxes.
QFont ProgramFont();

// Creates a form the way start-up does: the global reference is set before
// the creation handler runs.
template <class T>
void CreateForm(T*& reference) {
    reference = new T();
    reference->RunCreate();
}

// A form's handler as a control's event, run under Guarded.
template <class Form>
std::function<void()> Handler(Form* form, void (Form::*handler)()) {
    return [form, handler] { Guarded([&] { (form->*handler)(); }); };
}

// Binds a form's handler to a push button's click, run under Guarded.
template <class Form>
void OnClick(QAbstractButton* button, Form* form, void (Form::*handler)()) {
    QObject::connect(button, &QAbstractButton::clicked, form, Handler(form, handler));
}
