#include "Forms.h"

#include "ErrorBox.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include <algorithm>

namespace {
int formsCreated = 0;
QPointer<TForm> mainForm;

// The button Escape stands for: a form's visible, enabled "取消" button.
QPushButton* CancelButtonOf(QWidget& form) {
    for (QPushButton* button : form.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("取消") && button->isVisible() && button->isEnabled()) return button;
    return nullptr;
}
}  // namespace

TForm* MainForm() { return mainForm.data(); }

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setFont(ProgramFont());
    // A designed form is painted by the toolkit in its button-face colour.
    setAutoFillBackground(true);
}

int TForm::Left() const { return pos().x(); }
int TForm::Top() const { return pos().y(); }
void TForm::SetLeft(int left) { move(left, Top()); }
void TForm::SetTop(int top) { move(Left(), top); }

void TForm::SetWidth(int width) {
    outerWidth_ = width;
    ApplySize();
}

void TForm::SetHeight(int height) {
    outerHeight_ = height;
    ApplySize();
}

void TForm::SetClientSize(int width, int height) {
    outerWidth_ = width + kFrameWidth;
    outerHeight_ = height + kFrameHeight;
    ApplySize();
}

void TForm::SetFixedBorder(bool fixed) {
    fixed_ = fixed;
    ApplyWindowFlags();
}

void TForm::SetOwner(TForm* owner) {
    owner_ = owner;
    ApplyWindowFlags();
}

void TForm::ApplyWindowFlags() {
    // A tool window with a parent is what X11 window managers keep above
    // that parent (transient for it), leave off the taskbar and minimise
    // together with it.
    Qt::WindowFlags flags = (owner_ ? Qt::Tool : Qt::Window) | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (fixed_) flags |= Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
    else flags |= Qt::WindowMaximizeButtonHint;
    const bool wasVisible = isVisible();
    const QPoint place = pos();
    if (owner_ != parentWidget()) setParent(owner_, flags);
    else setWindowFlags(flags);
    move(place);
    ApplySize();
    if (wasVisible) QWidget::setVisible(true);  // still the same showing
}

void TForm::ApplySize() {
    const int w = std::max(0, outerWidth_ - kFrameWidth), h = std::max(0, outerHeight_ - kFrameHeight);
    if (fixed_) {
        setFixedSize(w, h);
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(w, h);
    }
}

void TForm::Show() {
    // A window manager need not focus a new tool window by itself; the
    // dialog the user just asked for is the one that takes the keys.
    if (!isVisible()) show();
    raise();
    activateWindow();
}

void TForm::setVisible(bool visible) {
    // The show handler belongs to the hidden -> visible change, whichever
    // call makes it; a show handler that shows the form again must not
    // recurse.
    if (visible && !isVisible() && !showing_) {
        showing_ = true;
        Guarded([this] { FormShow(); });
        showing_ = false;
    }
    QWidget::setVisible(visible);
}

void TForm::closeEvent(QCloseEvent* event) {
    bool canClose = false;
    Guarded([&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    Guarded([this] { FormClose(); });
    event->accept();
}

void TForm::keyPressEvent(QKeyEvent* event) {
    // Keys the focused control did not use arrive here. Push buttons outside
    // a QDialog ignore Enter, so the form clicks the focused one itself.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled()) {
            button->click();
            return;
        }
    }
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && owner_) {
        if (QPushButton* cancel = CancelButtonOf(*this)) cancel->click();
        else close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm::RunCreate() {
    creationOrder_ = formsCreated++;
    // Owned before the creation handler runs, which may place the form.
    if (!mainForm) mainForm = this;
    else SetOwner(mainForm);
    Guarded([this] { FormCreate(); });
}

QFont ProgramFont() {
    static const QFont font = [] {
        // Chinese glyphs decide the choice: the designed face first, then
        // common CJK faces, then whatever the font database says covers
        // Simplified Chinese.
        QStringList candidates = {QStringLiteral("宋体"),  QStringLiteral("SimSun"),
                                  QStringLiteral("NSimSun"), QStringLiteral("WenQuanYi Zen Hei"),
                                  QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")};
        candidates += QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        const QString sample = QStringLiteral("打开保存光滑锐化调整旋转大小帮助确定取消撤销");
        for (const QString& family : candidates) {
            if (!QFontDatabase::hasFamily(family)) continue;
            QFont f(family);
            f.setPixelSize(12);
            QFontMetrics metrics(f);
            bool covers = true;
            for (QChar c : sample) covers = covers && metrics.inFont(c);
            if (covers) return f;
        }
        QFont f(QStringLiteral("宋体"));
        f.setPixelSize(12);
        return f;
    }();
    return font;
}
