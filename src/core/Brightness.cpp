#include "Brightness.h"

void AddBrightness(TBitmap& bitmap, std::int8_t delta) {
    // Full-width counters: images past 65535 pixels are brightened like any
    // other. Red, green, blue in that order, as defined (the order does not
    // change the result).
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
            p[2] = static_cast<std::uint8_t>(ClampByte(p[2] + delta));
            p[1] = static_cast<std::uint8_t>(ClampByte(p[1] + delta));
            p[0] = static_cast<std::uint8_t>(ClampByte(p[0] + delta));
        }
    }
}
