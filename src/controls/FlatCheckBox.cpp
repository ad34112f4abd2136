#include "FlatCheckBox.h"

TFlatCheckBox::TFlatCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    // Transparent: the parent's colour shows around the box and caption.
    setAttribute(Qt::WA_TranslucentBackground);
    SetColor(Qt::white);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnClick) OnClick();
    });
}

void TFlatCheckBox::SetColor(const QColor& color) {
    setStyleSheet(QStringLiteral("QCheckBox { background: transparent; }"
                                 "QCheckBox::indicator { width: 11px; height: 11px; border: 1px solid gray;"
                                 " background: %1; }"
                                 "QCheckBox::indicator:checked { image: none; background: qradialgradient("
                                 "cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 black, stop:0.45 black,"
                                 " stop:0.5 %1, stop:1 %1); }")
                      .arg(color.name()));
}
