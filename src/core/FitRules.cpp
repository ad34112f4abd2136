#include "FitRules.h"

#include <cstring>
#include <vector>

TFitBounds FitImageToPanel(int panelWidth, int panelHeight, int pictureWidth, int pictureHeight) {
    // A panel or picture can never be smaller than empty; clamping keeps the
    // divisions below away from zero.
    const long long w0 = panelWidth > 0 ? panelWidth : 0, h0 = panelHeight > 0 ? panelHeight : 0;
    const long long pw = pictureWidth > 0 ? pictureWidth : 0, ph = pictureHeight > 0 ? pictureHeight : 0;
    long long width, height;
    if (pw > w0) {
        width = w0;
        height = ph * w0 / pw;  // pw > w0 >= 0, so pw > 0
    } else {
        width = pw;
        height = ph;
    }
    if (height > h0) {
        height = h0;
        width = pw * h0 / ph;  // height came from ph (or a fraction of it) > h0 >= 0
    }
    TFitBounds b;
    b.Width = static_cast<int>(width);
    b.Height = static_cast<int>(height);
    b.Left = static_cast<int>((w0 - width) / 2);
    b.Top = static_cast<int>((h0 - height) / 2);
    return b;
}

void StretchNearest(const TBitmap& src, TBitmap& dst) {
    const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
    if (dst.Empty()) return;
    if (src.Empty()) {
        for (int y = 0; y < dh; ++y) std::memset(dst.ScanLine(y), 0, static_cast<std::size_t>(dw) * 3);
        return;
    }
    std::vector<int> column(static_cast<std::size_t>(dw));
    for (int x = 0; x < dw; ++x) column[static_cast<std::size_t>(x)] = NearestSourceIndex(x, dw, sw) * 3;
    for (int y = 0; y < dh; ++y) {
        const std::uint8_t* s = src.ScanLine(NearestSourceIndex(y, dh, sh));
        std::uint8_t* d = dst.ScanLine(y);
        if (dw == sw) {
            std::memcpy(d, s, static_cast<std::size_t>(dw) * 3);
            continue;
        }
        for (int x = 0; x < dw; ++x) {
            const std::uint8_t* p = s + column[static_cast<std::size_t>(x)];
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
            d += 3;
        }
    }
}
