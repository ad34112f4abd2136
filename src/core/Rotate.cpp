// The turns exactly as defined (see Rotate.h): slow on purpose, one pixel at
// a time with a write that misses the cache on every quarter-turn step. The
// program turns pictures with RotateFast.cpp, which is tested against this.
#include "Rotate.h"

#include <cstring>
#include <utility>

namespace {

// Where source pixel (x, y) of a w x h picture lands: column and row.
struct TPlace {
    int column;
    int row;
};

template <class Map>
void Turn(TBitmap& bitmap, int newWidth, int newHeight, Map place) {
    const int w = bitmap.Width(), h = bitmap.Height();
    TBitmap turned;
    turned.SetWidth(newWidth);
    turned.SetHeight(newHeight);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = std::as_const(bitmap).ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const TPlace to = place(x, y, w, h);
            std::memcpy(turned.ScanLine(to.row) + 3 * to.column, row + 3 * x, 3);
        }
    }
    bitmap = turned;
}

}  // namespace

void RotateClockwise(TBitmap& bitmap) {
    Turn(bitmap, bitmap.Height(), bitmap.Width(), [](int x, int y, int, int h) { return TPlace{h - 1 - y, x}; });
}

void RotateCounterClockwise(TBitmap& bitmap) {
    Turn(bitmap, bitmap.Height(), bitmap.Width(), [](int x, int y, int w, int) { return TPlace{y, w - 1 - x}; });
}

void RotateHalfTurn(TBitmap& bitmap) {
    Turn(bitmap, bitmap.Width(), bitmap.Height(),
         [](int x, int y, int w, int h) { return TPlace{w - 1 - x, h - 1 - y}; });
}
