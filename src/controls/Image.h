// TPicture and TImage: the toolkit's picture object and image control.
//
// TImage shows its picture at its own size from the top-left corner, or,
// with Stretch, stretched to the control's bounds by nearest neighbour;
// with Transparent, without the pixels of the picture's bottom-left colour. The
// stretched picture is cached: a 24-megapixel photograph in a 644 x 515 box
// is reduced once per change of picture or size, not on every repaint.
#pragma once

#include "Bitmap.h"

#include <QImage>
#include <QWidget>

#include <functional>

// A picture: one 24-bit bitmap. Whoever owns it is told before every
// non-const access, since the pixels may change through the reference.
// Copying or assigning pictures and bitmaps shares the pixels (TBitmap is
// copy-on-write): putting the working image into a control costs nothing.
class TPicture {
public:
    TPicture() = default;
    explicit TPicture(TBitmap bitmap) : bitmap_(std::move(bitmap)) {}
    TPicture(const TPicture& other) : bitmap_(other.bitmap_) {}
    TPicture& operator=(const TPicture& other) {
        Assign(other);
        return *this;
    }

    const TBitmap& Bitmap() const { return bitmap_; }
    TBitmap& Bitmap() {
        Changed();
        return bitmap_;
    }
    // Takes size, format and pixels (sharing the buffer until either side
    // writes).
    void Assign(const TPicture& other) { Assign(other.bitmap_); }
    void Assign(const TBitmap& bitmap) {
        bitmap_ = bitmap;
        Changed();
    }
    void Assign(TBitmap&& bitmap) {
        bitmap_ = std::move(bitmap);
        Changed();
    }
    int Width() const { return bitmap_.Width(); }
    int Height() const { return bitmap_.Height(); }

    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    TBitmap bitmap_;
};

class TImage : public QWidget {
public:
    explicit TImage(QWidget* parent = nullptr);

    TPicture& Picture() { return picture_; }
    const TPicture& Picture() const { return picture_; }
    // Replaces the picture by a copy of bitmap and repaints.
    void SetBitmap(const TBitmap& bitmap) { picture_.Assign(bitmap); }
    void SetBitmap(TBitmap&& bitmap) { picture_.Assign(std::move(bitmap)); }
    // Call after changing pixels through a reference kept from earlier.
    void Changed();

    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);
    // With Transparent the pixels of the picture's bottom-left colour are not
    // drawn, so what lies behind the control shows there.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    // With AutoSize the control takes its picture's size.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

    std::function<void()> OnClick;
    std::function<void(Qt::MouseButtons buttons, int x, int y)> OnMouseMove;

    // How many times the shown picture has been rebuilt from the bitmap.
    int RenderCount() const { return renderCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void PictureChanged();
    const QImage& Shown();

    TPicture picture_;
    bool stretch_ = false;
    bool autoSize_ = false;
    bool transparent_ = false;
    bool pressed_ = false;
    bool dirty_ = true;
    int renderCount_ = 0;
    TBitmap stretched_;  // the picture at the control's size, when stretched
    QImage shown_;       // a view of the picture or of stretched_ (or, when transparent, a keyed copy)
};
