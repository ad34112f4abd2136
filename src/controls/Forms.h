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

    void setVisible(bool visible) override;

protected:
    virtual void FormCreate() {}
    virtual void FormShow() {}
    // The close box: runs before the window hides. Forms are never
    // destroyed by closing; the main window's owner ends the program.
    virtual void FormClose() {}

    void closeEvent(QCloseEvent* event) override;

private:
    void ApplySize();

    int outerWidth_ = 0;
    int outerHeight_ = 0;
    bool fixed_ = false;
    bool showing_ = false;
    int creationOrder_ = -1;

    template <class T>
    friend void CreateForm(T*& reference);
    void RunCreate();
};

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
