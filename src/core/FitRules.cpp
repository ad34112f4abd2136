#include "FitRules.h"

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
