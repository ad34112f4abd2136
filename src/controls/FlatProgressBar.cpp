/*
 * Keeps Min <= Position <= Max: each limit setter pushes the other limit along when the two cross,
 * then clamps the position again. The paint draws a frame darker than the element colour, then
 * blocks in proportion to the position. TProgressShown shows and resets the bar for the length of
 * a scope.
 */
#include "FlatProgressBar.h"

#include <QPainter>

#include <algorithm>

TFlatProgressBar::TFlatProgressBar(QWidget* parent) : QWidget(parent) {}

void TFlatProgressBar::SetMin(int min) {
    min_ = min;
    max_ = std::max(max_, min_);
    SetPosition(position_);
    update();
}

void TFlatProgressBar::SetMax(int max) {
    max_ = max;
    min_ = std::min(min_, max_);
    SetPosition(position_);
    update();
}

void TFlatProgressBar::SetPosition(int position) {
    position = std::clamp(position, min_, max_);
    // An unchanged position costs no paint. A rise repaints at once while the bar is visible; a
    // fall or a hidden bar only schedules an update.
    if (position == position_) return;
    const bool rises = position > position_;
    position_ = position;
    if (rises && isVisible()) repaint();
    else update();
}

void TFlatProgressBar::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void TFlatProgressBar::SetElementColor(const QColor& color) {
    elementColor_ = color;
    update();
}

void TFlatProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width(), h = height();
    painter.fillRect(rect(), color_);
    painter.setPen(elementColor_.darker(130));
    painter.drawRect(0, 0, w - 1, h - 1);
    if (max_ <= min_ || w <= 4 || h <= 4) return;
    // Blocks two pixels apart across the inner area, as many as the
    // position fills.
    const int inner = w - 4;
    // The 64-bit product cannot overflow. Example: inner 100, range 0..200, position 50, h 19
    // gives filled 25 and block 10. Full blocks are drawn at x 0 and 12, and rest 25 % 12 = 1
    // draws a one-pixel partial block at x 24.
    const int filled = static_cast<int>(static_cast<long long>(inner) * (position_ - min_) / (max_ - min_));
    const int block = std::max(2, (h - 4) * 2 / 3);
    for (int x = 0; x + block <= filled; x += block + 2) painter.fillRect(2 + x, 2, block, h - 4, elementColor_);
    const int rest = filled % (block + 2);
    if (rest > 0 && rest <= block) painter.fillRect(2 + filled - rest, 2, rest, h - 4, elementColor_);
}

TProgressShown::TProgressShown(TFlatProgressBar& bar, const QColor& color) : bar_(bar) {
    bar.show();
    bar.SetPosition(0);
    bar.SetColor(color);
    bar.repaint();
}
