// The fitting rule that sizes and centres an image control inside a panel,
// and the nearest-neighbour reduction that makes dialog previews. Both are
// pure functions so that the GUI and the tests share one definition.
#pragma once

#include "Bitmap.h"

struct TFitBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TFitBounds&) const = default;
};

// Bounds of a PW x PH picture in a W0 x H0 panel: never enlarged, shrunk to
// the panel keeping its proportions up to truncation, centred with the odd
// pixel going right or down. A zero-sized picture divides by nothing.
TFitBounds FitImageToPanel(int panelWidth, int panelHeight, int pictureWidth, int pictureHeight);

// Fills dst (already sized) with a nearest-neighbour copy of the whole of src:
// every destination pixel is one source pixel, never a blend, and the first
// and last source rows and columns are always among those taken. With equal
// sizes it is an exact copy.
void StretchNearest(const TBitmap& src, TBitmap& dst);

// The source index that destination index d of n takes from a source of m.
inline int NearestSourceIndex(int d, int n, int m) {
    if (n <= 1 || m <= 1) return 0;
    // Round d * (m - 1) / (n - 1) to nearest: spans 0 .. m - 1 exactly.
    long long num = static_cast<long long>(d) * (m - 1) * 2 + (n - 1);
    return static_cast<int>(num / (2LL * (n - 1)));
}
