#include "Forms.h"

#include "ErrorBox.h"

#include <QCloseEvent>
#include <algorithm>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

namespace {
int formsCreated = 0;
}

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
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (fixed) flags |= Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
    else flags |= Qt::WindowMaximizeButtonHint;
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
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
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    show();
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
    Guarded([this] { FormClose(); });
    event->accept();
}

void TForm::RunCreate() {
    creationOrder_ = formsCreated++;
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
