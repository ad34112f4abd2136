#include "FlatCheckBox.h"

#include <QPalette>

TFlatCheckBox::TFlatCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    SetColor(Qt::white);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnClick) OnClick();
    });
}

void TFlatCheckBox::SetColor(const QColor& color) {
    // The box's own fill; around it the parent shows through.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, color);
    setPalette(colours);
}
