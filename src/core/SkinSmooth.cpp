// Skin smoothing, the literal definition (see SkinSmooth.h). Written for
// clarity against the definition, not for speed: the fast engine lives in
// SkinSmoothFast.cpp and is tested against this file.
#include "SkinSmooth.h"

#include <cmath>
#include <cstdlib>

namespace {

void RequireSameSize(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        throw EVelumioError("内部错误：参与运算的图像尺寸不一致");
}

// Visits rows 0..H-1 and in each row its 3W bytes in order; f(a, d) is the new
// Dest byte. Reading a and d before writing keeps Source == Dest well defined.
template <class F>
void BlendBytes(const TBitmap& source, TBitmap& dest, F f) {
    RequireSameSize(dest, source);
    const int n = dest.Width() * 3;
    for (int y = 0; y < dest.Height(); ++y) {
        const std::uint8_t* s = source.ScanLine(y);
        std::uint8_t* d = dest.ScanLine(y);
        for (int i = 0; i < n; ++i) {
            int a = s[i];
            int b = d[i];
            d[i] = static_cast<std::uint8_t>(f(a, b));
        }
    }
}

// The overlay / hard-light formula with the test done on `test`.
int OverlayFormula(int a, int d, int test) {
    if (test < 128) return (a * d) >> 7;
    return 255 - (((255 - a) * (255 - d)) >> 7);
}

template <class F>
void MapBytes(TBitmap& bitmap, F f) {
    const int n = bitmap.Width() * 3;
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.ScanLine(y);
        for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(f(int{p[i]}));
    }
}

int ClampIndex(int i, int n) { return i < 0 ? 0 : (i > n - 1 ? n - 1 : i); }

}  // namespace

void BlendOverlay(const TBitmap& source, TBitmap& dest) {
    BlendBytes(source, dest, [](int a, int d) { return OverlayFormula(a, d, d); });
}

void BlendHardLight(const TBitmap& source, TBitmap& dest) {
    BlendBytes(source, dest, [](int a, int d) { return OverlayFormula(a, d, a); });
}

void BlendAddClamped(const TBitmap& source, TBitmap& dest) {
    BlendBytes(source, dest, [](int a, int d) { return a + d < 255 ? a + d : 255; });
}

void BlendDifference(const TBitmap& source, TBitmap& dest) {
    BlendBytes(source, dest, [](int a, int d) { return std::abs(a - d); });
}

TBitmap& MaskBlend(TBitmap& dest, const TBitmap& other, const TBitmap& mask) {
    RequireSameSize(dest, other);
    RequireSameSize(dest, mask);
    // long double is the 64-bit-mantissa extended type on x86-64; nearbyintl
    // rounds half to even in the default rounding mode.
    const long double kR = 0.3L, kG = 0.59L, kB = 0.11L;
    for (int y = 0; y < dest.Height(); ++y) {
        std::uint8_t* d = dest.ScanLine(y);
        const std::uint8_t* o = other.ScanLine(y);
        const std::uint8_t* k = mask.ScanLine(y);
        for (int x = 0; x < dest.Width(); ++x, d += 3, o += 3, k += 3) {
            long double lum = (kR * k[2] + kG * k[1]) + kB * k[0];
            int m = static_cast<int>(std::nearbyintl(lum));
            for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>((o[c] * m + d[c] * (255 - m)) / 255);
        }
    }
    return dest;
}

void BoxBlurDiagonal(TBitmap& bitmap, int radius) {
    if (radius == 0) return;
    const int w = bitmap.Width(), h = bitmap.Height();
    for (int y = 0; y < h; ++y) {
        int u = y >= radius ? y - radius : y;
        int l = y + radius <= h - 1 ? y + radius : h - y;
        // Only a bitmap with at most `radius` rows (or columns) puts the
        // far-edge sample outside; the clamp keeps it in.
        u = ClampIndex(u, h);
        l = ClampIndex(l, h);
        for (int x = 0; x < w; ++x) {
            int c1 = x >= radius ? x - radius : x;
            int c2 = x + radius <= w - 1 ? x + radius : w - x;
            c1 = ClampIndex(c1, w);
            c2 = ClampIndex(c2, w);
            const std::uint8_t* s[4] = {bitmap.ScanLine(u) + 3 * c1, bitmap.ScanLine(l) + 3 * c1,
                                        bitmap.ScanLine(u) + 3 * c2, bitmap.ScanLine(l) + 3 * c2};
            int sum[3];
            for (int c = 0; c < 3; ++c) sum[c] = s[0][c] + s[1][c] + s[2][c] + s[3][c];
            std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(sum[c] >> 2);
        }
    }
}

void BlurPasses(TBitmap& bitmap, int lastPass) {
    for (int pass = lastPass; pass >= 0; --pass) BoxBlurDiagonal(bitmap, 3);
}

void InvertBitmap(TBitmap& bitmap) {
    MapBytes(bitmap, [](int v) { return 255 - v; });
}

void GrayFromGreen(TBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 3) p[0] = p[2] = p[1];
    }
}

void BuildDetailMask(TBitmap& mask) {
    TBitmap gray(mask.Width(), mask.Height());
    MapBytes(gray, [](int) { return 128; });
    TBitmap inverted = mask;
    InvertBitmap(inverted);
    TBitmap blurred = mask;
    BlurPasses(blurred, 7);
    BlendAddClamped(inverted, blurred);
    BlendDifference(gray, blurred);
    InvertBitmap(blurred);
    BlurPasses(inverted, 7);
    BlendAddClamped(mask, inverted);
    BlendDifference(gray, inverted);
    BlendHardLight(inverted, blurred);
    mask = blurred;
}

void InvertAndOverlay(TBitmap& mask) {
    InvertBitmap(mask);
    TBitmap copy = mask;
    BlendOverlay(copy, copy);
    BlendOverlay(mask, copy);
    mask = copy;
}

void SmoothPipelineLiteral(TBitmap& image) {
    TBitmap mask = image;
    GrayFromGreen(mask);
    BuildDetailMask(mask);
    InvertAndOverlay(mask);
    TBitmap brightened = image;
    AddBrightness(brightened, 50);
    MaskBlend(image, brightened, mask);
    TBitmap result = image;
    AddBrightness(result, -20);
    image = result;
}
