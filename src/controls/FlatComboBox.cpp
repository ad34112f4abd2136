#include "FlatComboBox.h"

#include <QLineEdit>

TFlatComboBox::TFlatComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The text is exactly what was typed or picked: no completion from the
    // list, and Enter does not add the typed text to the list.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setStyleSheet(QStringLiteral("QComboBox { background: white; border: 1px solid gray; padding: 0 2px; }"
                                 "QComboBox::drop-down { border-left: 1px solid gray; width: 13px; }"));
    auto changed = [this] {
        if (OnChange) OnChange();
    };
    connect(this, &QComboBox::textActivated, this, changed);
    connect(lineEdit(), &QLineEdit::textEdited, this, changed);
}

void TFlatComboBox::SetItems(const QStringList& items) {
    const QString text = Text();
    clear();
    addItems(items);
    setCurrentIndex(-1);
    setEditText(text);
}

void TFlatComboBox::SetText(const QString& text) {
    if (text != Text()) setEditText(text);
}
