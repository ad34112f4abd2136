#include "TurnButtonPictures.h"

#include "BitmapImage.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace {

constexpr int kSize = 30;

// A colouring: the fill runs from `light` at the top to `dark` at the
// bottom, under a white sheen on the upper half (the glossy look).
struct TColouring {
    QColor light, dark, outline;
};

QPainterPath Triangle(QPointF a, QPointF b, QPointF c) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

// The arrow outline for a left turn: a shaft from the lower left running
// right, bending up, ending in a head that points up.
QPainterPath LeftTurnArrow() {
    QPainterPath shaft;
    shaft.moveTo(4, 23);
    shaft.lineTo(13, 23);
    shaft.cubicTo(19, 23, 21, 19, 21, 13);
    QPainterPathStroker stroker;
    stroker.setWidth(5);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath arrow = stroker.createStroke(shaft);
    return arrow.united(Triangle({21, 3}, {28, 13}, {14, 13})).simplified();
}

// Two arrowheads on short shafts: up on the left, down on the right.
QPainterPath HalfTurnArrows() {
    QPainterPath path;
    path.addRect(6.5, 13, 5, 13);
    path.addRect(18.5, 4, 5, 13);
    return path.united(Triangle({9, 3}, {15, 13}, {3, 13})).united(Triangle({21, 27}, {27, 17}, {15, 17})).simplified();
}

QPainterPath ArrowPath(TTurnArrow arrow) {
    switch (arrow) {
        case TTurnArrow::CounterClockwise: return LeftTurnArrow();
        case TTurnArrow::Clockwise: return QTransform(-1, 0, 0, 1, kSize, 0).map(LeftTurnArrow());
        case TTurnArrow::HalfTurn: break;
    }
    return HalfTurnArrows();
}

TPicture Draw(const QPainterPath& path, const TColouring& c, const QColor& background) {
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 3, 0, 27);
    fill.setColorAt(0, c.light);
    fill.setColorAt(1, c.dark);
    p.setPen(QPen(c.outline, 1));
    p.setBrush(fill);
    p.drawPath(path);
    // The sheen: white fading out towards the middle, inside the arrow only.
    p.setClipPath(path);
    QLinearGradient sheen(0, 0, 0, kSize / 2);
    sheen.setColorAt(0, QColor(255, 255, 255, 150));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(0, 0, kSize, kSize / 2, sheen);
    p.end();
    return TPicture(BitmapFromImage(image));
}

}  // namespace

TTurnButtonPictures MakeTurnButtonPictures(TTurnArrow arrow, const QColor& background) {
    const QPainterPath path = ArrowPath(arrow);
    return {Draw(path, {QColor(90, 200, 90), QColor(0, 110, 20), QColor(0, 70, 10)}, background),
            Draw(path, {QColor(215, 255, 205), QColor(120, 225, 110), QColor(60, 150, 60)}, background),
            Draw(path, {QColor(255, 235, 90), QColor(255, 130, 0), QColor(180, 80, 0)}, background)};
}
