/*
 * Renders the image control lazily. A change of picture, stretch or transparency, or a resize
 * while stretched, marks the cache dirty. The next paint rebuilds it once in Shown(), from the
 * bitmap itself or a nearest-neighbour copy, keyed by one colour if transparent. A left press and
 * release inside the control make OnClick.
 */
#include "Image.h"

#include "BitmapImage.h"
#include "StretchNearest.h"

#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {
    picture_.OnChange = [this] { PictureChanged(); };
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TImage::PictureChanged() {
    dirty_ = true;
    if (autoSize_) resize(picture_.Width(), picture_.Height());
    update();
}

void TImage::Changed() { PictureChanged(); }

void TImage::SetStretch(bool stretch) {
    stretch_ = stretch;
    dirty_ = true;
    update();
}

void TImage::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    if (autoSize_) resize(picture_.Width(), picture_.Height());
}

void TImage::SetTransparent(bool transparent) {
    transparent_ = transparent;
    dirty_ = true;
    update();
}

namespace {

// The image with every pixel of the key colour made fully transparent.
QImage Keyed(const QImage& image, QRgb key) {
    QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((row[x] & 0xFFFFFFu) == (key & 0xFFFFFFu)) row[x] = 0;
    }
    return keyed;
}

}  // namespace

const QImage& TImage::Shown() {
    if (!dirty_) return shown_;
    // std::as_const selects the const Bitmap(), which raises no OnChange and so does not mark the
    // cache dirty again while it is rebuilt.
    const TBitmap& bitmap = std::as_const(picture_).Bitmap();
    const bool scale = stretch_ && (bitmap.Width() != width() || bitmap.Height() != height());
    if (bitmap.Empty()) {
        stretched_ = TBitmap();
        shown_ = QImage();
    } else if (scale && width() > 0 && height() > 0) {
        stretched_ = StretchNearest(bitmap, width(), height());
        shown_ = WrapBitmap(stretched_);
    } else {
        stretched_ = TBitmap();
        // A stretch into a control with no width or height shows nothing rather than the unscaled
        // bitmap.
        shown_ = scale ? QImage() : WrapBitmap(bitmap);
    }
    if (transparent_ && !shown_.isNull()) {
        // The key comes from the unstretched bitmap: the first pixel of its last scan line, stored
        // blue byte first.
        const std::uint8_t* corner = bitmap.ScanLine(bitmap.Height() - 1);  // blue, green, red
        shown_ = Keyed(shown_, qRgb(corner[2], corner[1], corner[0]));
    }
    dirty_ = false;
    ++renderCount_;
    return shown_;
}

void TImage::paintEvent(QPaintEvent*) {
    const QImage& image = Shown();
    if (image.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void TImage::resizeEvent(QResizeEvent*) {
    // Only a stretched picture depends on the control's size, so an unstretched cache survives
    // resizing.
    if (stretch_) dirty_ = true;
}

void TImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed_ = true;
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Both the press and the release must fall inside the control; releasing outside cancels the
    // click.
    const bool click = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && OnClick) OnClick();
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (OnMouseMove) OnMouseMove(event->buttons(), p.x(), p.y());
}
