// TFlatComboBox: a flat-look editable drop-down box. Programs see its text
// as Text(), whether picked from the list or typed, and the user's changes
// (picking an item, editing the text) as OnChange; a program's own SetText
// raises no OnChange.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QStringList>

#include <functional>

class TFlatComboBox : public QComboBox {
public:
    explicit TFlatComboBox(QWidget* parent = nullptr);

    // The list; no item is selected afterwards, the text stays as it was.
    void SetItems(const QStringList& items);

    QString Text() const { return currentText(); }
    // Writes the text only when it differs from the current one.
    void SetText(const QString& text);

    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

    // After the user picked an item (even the one already shown) or edited
    // the text; Text() is already the new text.
    std::function<void()> OnChange;
};
