// Quarter and half turns, the literal definition: each procedure builds the
// turned picture in a new bitmap, pixel by pixel in source order, and the
// given bitmap then takes a copy of it. This is the reference the fast turns
// (RotateFast.h) must match byte for byte.
//
// With (x, y) a source pixel of a W x H picture (row 0 at the top):
//   RotateClockwise         H x W, (x, y) goes to column H-1-y, row x
//   RotateCounterClockwise  H x W, (x, y) goes to column y, row W-1-x
//   RotateHalfTurn          W x H, (x, y) goes to column W-1-x, row H-1-y
// A picture without columns or rows turns into the empty picture of the
// turned size.
#pragma once

#include "Bitmap.h"

void RotateClockwise(TBitmap& bitmap);
void RotateCounterClockwise(TBitmap& bitmap);
void RotateHalfTurn(TBitmap& bitmap);
