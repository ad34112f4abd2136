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

const QImage& TImage::Shown() {
    if (!dirty_) return shown_;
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
        shown_ = scale ? QImage() : WrapBitmap(bitmap);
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
    if (stretch_) dirty_ = true;
}

void TImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed_ = true;
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool click = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && OnClick) OnClick();
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (OnMouseMove) OnMouseMove(event->buttons(), p.x(), p.y());
}
