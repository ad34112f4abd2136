#include "UndoPictures.h"

#include "BitmapImage.h"

#include <QPainter>
#include <QPainterPath>

namespace {

TPicture DrawUndoArrow(const QColor& arrow, const QColor& background) {
    QImage image(38, 30, QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Light diagonal stripes, a shade darker than the background.
    p.setPen(QPen(background.darker(108), 1));
    for (int x = -30; x < 38; x += 4) p.drawLine(x, 30, x + 30, 0);
    // The shaft: up from the lower right, curving over to the left.
    QPainterPath shaft;
    shaft.moveTo(30, 25);
    shaft.cubicTo(33, 14, 27, 9, 15, 10);
    p.setPen(QPen(arrow, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shaft);
    // The head, pointing left.
    QPolygonF head;
    head << QPointF(5, 10) << QPointF(16, 3) << QPointF(16, 17);
    p.setPen(QPen(arrow, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(arrow);
    p.drawPolygon(head);
    p.end();
    return TPicture(BitmapFromImage(image));
}

}  // namespace

TUndoPictures MakeUndoPictures() {
    return {DrawUndoArrow(QColor(30, 140, 40), QColor(215, 245, 210)),
            DrawUndoArrow(QColor(200, 30, 30), QColor(250, 215, 215)),
            DrawUndoArrow(QColor(0, 128, 128), QColor(210, 245, 248))};
}
