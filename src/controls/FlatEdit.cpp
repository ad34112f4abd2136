/*
 * Implements the flat edit box. It has no frame, and its background and border come from a style
 * sheet that is rebuilt whenever either colour changes. Every textChanged signal goes to OnChange,
 * and each typed character reaches OnKeyPress before QLineEdit handles the key.
 */
#include "FlatEdit.h"

#include <QKeyEvent>

#include <algorithm>
#include <iterator>

TFlatEdit::TFlatEdit(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    ApplyColors();
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange) OnChange();
    });
}

void TFlatEdit::SetText(const QString& text) {
    if (text != this->text()) setText(text);
}

void TFlatEdit::SetColorFlat(const QColor& color) {
    flat_ = color;
    ApplyColors();
}

void TFlatEdit::SetColorBorder(const QColor& color) {
    border_ = color;
    ApplyColors();
}

void TFlatEdit::ApplyColors() {
    setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; padding: 0 1px; }")
                      .arg(flat_.name(), border_.name()));
}

void TFlatEdit::keyPressEvent(QKeyEvent* event) {
    static const int kNotCharacters[] = {Qt::Key_Delete, Qt::Key_Left,   Qt::Key_Right, Qt::Key_Up,
                                         Qt::Key_Down,   Qt::Key_Home,   Qt::Key_End,   Qt::Key_Tab,
                                         Qt::Key_Backtab, Qt::Key_Escape};
    const QString typed = event->text();
    // A key counts as a character when it reports some text and is not in the list above; listed
    // keys are excluded whatever text they carry.
    const bool character =
        !typed.isEmpty() && std::find(std::begin(kNotCharacters), std::end(kNotCharacters), event->key()) ==
                                std::end(kNotCharacters);
    if (character && OnKeyPress) {
        QChar key = typed.front();
        if (event->key() == Qt::Key_Backspace) key = QChar(8);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) key = QChar(13);
        OnKeyPress(key);
        // Only a null result swallows the key; any other value, even a replaced one, still passes
        // the original event to QLineEdit unchanged.
        if (key.isNull()) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}
