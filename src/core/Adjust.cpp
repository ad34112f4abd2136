// Brightness, contrast and saturation, the literal definitions (see
// Adjust.h). Written for clarity against the definition; AdjustFast.cpp is
// the schedule the program runs and is tested against this file.
#include "Adjust.h"

#include <cstdint>
#include <cstdlib>

void AdjustSaturation(const TBitmap& src, TBitmap& dst, int amount) {
    if (dst.Width() < src.Width() || dst.Height() < src.Height())
        throw EVelumioError("内部错误：饱和度的目标图像小于源图像");
    // Clamped before the product so that no amount can overflow it.
    int k = amount > 85 ? 255 : (amount < -85 ? -255 : 3 * amount);
    k += 255;  // 0..510; amount 0 gives 255, not 256

    std::uint16_t channel[256];
    for (int i = 0; i < 256; ++i) channel[i] = static_cast<std::uint16_t>((i * k) >> 8);
    std::int32_t gray[768];
    for (int n = 0; n < 768; ++n) gray[n] = n / 3 - channel[n / 3];

    for (int y = 0; y < src.Height(); ++y) {
        // The row to write first: should dst share its pixels with another
        // bitmap, this is where it gets its own, and src (which may be dst)
        // is read from those.
        std::uint8_t* d = dst.ScanLine(y);
        const std::uint8_t* s = src.ScanLine(y);
        for (int x = 0; x < src.Width(); ++x, s += 3, d += 3) {
            // All three read before the first write: src may be dst.
            const int blue = s[0], green = s[1], red = s[2];
            const std::int32_t g = gray[red + green + blue];
            const int t[3] = {g + channel[red], g + channel[green], g + channel[blue]};
            d[2] = static_cast<std::uint8_t>(t[0] <= 0 ? 0 : (t[0] < 255 ? t[0] : 255));
            d[1] = static_cast<std::uint8_t>(t[1] <= 0 ? 0 : (t[1] < 255 ? t[1] : 255));
            d[0] = static_cast<std::uint8_t>(t[2] <= 0 ? 0 : (t[2] < 255 ? t[2] : 255));
        }
    }
}

void AdjustContrast(TBitmap& bitmap, int amount) {
    const int n = bitmap.Width() * 3;
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.ScanLine(y);
        for (int i = 0; i < n; ++i) {
            const int v = p[i];
            // 64-bit product: an amount of any size cannot overflow it; for
            // the dialog's -200..200 it is the 32-bit result.
            const std::int64_t d = static_cast<std::int64_t>(std::abs(127 - v)) * amount / 255;
            const std::int64_t moved = v > 127 ? v + d : v - d;
            p[i] = static_cast<std::uint8_t>(moved < 0 ? 0 : (moved > 255 ? 255 : moved));
        }
    }
}

int TextToAmount(std::string_view text) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty()) return 0;
    if (text.size() == 1) return digit(text[0]) ? text[0] - '0' : 0;
    const char first = text[0];
    if (first != '+' && first != '-' && !digit(first)) return 0;
    for (std::size_t i = 1; i < text.size(); ++i)
        if (!digit(text[i])) return 0;
    // Past 100 the value no longer matters, so the accumulation stops there:
    // any number of digits is limited like a short one.
    long magnitude = 0;
    for (std::size_t i = digit(first) ? 0 : 1; i < text.size(); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > 100) magnitude = 101;
    }
    const long value = first == '-' ? -magnitude : magnitude;
    return static_cast<int>(value > 100 ? 100 : (value < -100 ? -100 : value));
}

int LimitAmount(int value) { return value < -100 ? -100 : (value > 100 ? 100 : value); }

void AdjustLiteral(TBitmap& image, int brightness, int contrast, int saturation) {
    AdjustSaturation(image, image, LimitAmount(saturation));
    AddBrightness(image, static_cast<std::int8_t>(LimitAmount(brightness)));
    AdjustContrast(image, 2 * LimitAmount(contrast));
}
