/*
 * Paints the flat panel: the fill over the whole area, then one-pixel highlight lines on the top
 * and left edges and shadow lines on the bottom and right; each colour setter schedules a repaint.
 */
#include "FlatPanel.h"

#include <QPainter>

TFlatPanel::TFlatPanel(QWidget* parent) : QWidget(parent) {}

void TFlatPanel::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void TFlatPanel::SetColorHighLight(const QColor& color) {
    highLight_ = color;
    update();
}

void TFlatPanel::SetColorShadow(const QColor& color) {
    shadow_ = color;
    update();
}

void TFlatPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width(), h = height();
    painter.fillRect(rect(), color_);
    // A widget with no width or height gets only the fill, since w - 1 or h - 1 would be negative.
    if (w <= 0 || h <= 0) return;
    painter.setPen(highLight_);
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, 0, 0, h - 1);
    painter.setPen(shadow_);
    painter.drawLine(0, h - 1, w - 1, h - 1);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
}
