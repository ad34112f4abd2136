/*
 * Sharpens the bitmap in place with the reference 3 x 3 filter, reading every byte from a copy
 * taken first so that pixels already written never feed their neighbours.
 */
#include "Sharpen.h"

void Sharpen3x3(TBitmap& bitmap) {
    const TBitmap source = bitmap;
    const int w = bitmap.Width(), h = bitmap.Height();
    if (h < 3 || w < 3) return;
    for (int y = 1; y <= h - 2; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 1; x <= w - 2; ++x) {
            for (int channel : {2, 1, 0}) {  // red, green, blue
                const int c = source.ScanLine(y)[3 * x + channel];
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dy != 0 || dx != 0) n += source.ScanLine(y + dy)[3 * (x + dx) + channel];
                // For example, c = 100 with all eight neighbours at 90 gives n = 720 and (1600 -
                // 720) / 8 = 110.
                int value = (16 * c - n) / 8;  // C++ division truncates toward zero
                if (value < 0) value = 0;
                if (value > 255) value = 255;
                row[3 * x + channel] = static_cast<std::uint8_t>(value);
            }
        }
    }
}
