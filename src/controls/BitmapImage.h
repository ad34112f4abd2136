// The bridge between the core's TBitmap and Qt's QImage.
#pragma once

#include "Bitmap.h"

#include <QImage>

// A BGR888 view of the bitmap's own rows: no pixels are copied, so the view
// is valid only while the bitmap keeps its size and storage.
QImage WrapBitmap(const TBitmap& bitmap);

// A 24-bit copy of any QImage (alpha is dropped).
TBitmap BitmapFromImage(const QImage& image);
