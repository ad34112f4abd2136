/*
 * Converts between TBitmap and QImage through BGR888, the byte order both share: one direction
 * wraps the bitmap's rows in place, the other copies rows into a new bitmap.
 */
#include "BitmapImage.h"

#include <cstring>

QImage WrapBitmap(const TBitmap& bitmap) {
    if (bitmap.Empty()) return {};
    return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), static_cast<qsizetype>(bitmap.Stride()),
                  QImage::Format_BGR888);
}

TBitmap BitmapFromImage(const QImage& image) {
    TBitmap bitmap(image.width(), image.height());
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    // Copies width × 3 bytes of each row, so each row's padding beyond that is left as TBitmap
    // made it.
    for (int y = 0; y < bgr.height(); ++y)
        std::memcpy(bitmap.ScanLine(y), bgr.constScanLine(y), static_cast<std::size_t>(bgr.width()) * 3);
    return bitmap;
}
