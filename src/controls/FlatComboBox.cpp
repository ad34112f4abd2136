#include "FlatComboBox.h"

#include <QLineEdit>
#include <QPalette>

TFlatComboBox::TFlatComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The text is exactly what was typed or picked: no completion from the
    // list, and Enter does not add the typed text to the list.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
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
