// The fitting rule that sizes and centres an image control inside a panel,
// and (from StretchNearest.h) the nearest-neighbour reduction that makes
// dialog previews. Both are pure functions so that the GUI and the tests
// share one definition.
#pragma once

#include "Bitmap.h"
#include "StretchNearest.h"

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
