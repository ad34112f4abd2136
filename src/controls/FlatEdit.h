// TFlatEdit: a flat-look one-line edit box. Programs see its text as Text(),
// a change of the text (typed, pasted or written by a handler) as OnChange,
// and every typed character, before the box sees it, as OnKeyPress, which
// may replace the character by the null character to discard it.
#pragma once

#include <QColor>
#include <QLineEdit>

#include <functional>

class TFlatEdit : public QLineEdit {
public:
    explicit TFlatEdit(QWidget* parent = nullptr);

    QString Text() const { return text(); }
    // Writes the text only when it differs, so writing the same text again
    // raises no change event (handlers that write each other's boxes rely on
    // it to stop).
    void SetText(const QString& text);

    void SetColorFlat(const QColor& color);
    void SetColorBorder(const QColor& color);
    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

    std::function<void()> OnChange;
    // Called for each character typed: Backspace arrives as 8, Enter as 13,
    // other control keys (Ctrl+V is 22) as their control characters. Keys
    // that type nothing (arrows, Home, End, Delete) are not characters and
    // pass unfiltered.
    std::function<void(QChar& key)> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyColors();
    QColor flat_{Qt::white};
    QColor border_{Qt::gray};
};
