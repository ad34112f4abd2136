// Sharpening, the literal definition: a fixed 3 x 3 filter, each byte made
// twice itself minus the mean of its eight neighbours, written step by step
// on a full copy of the picture. The reference the fast form (SharpenFast.h)
// must match byte for byte.
#pragma once

#include "Bitmap.h"

// In place. For every pixel not on the outermost rows and columns, and for
// its red, green and blue byte: with C the byte and N the sum of the same
// byte of its eight neighbours, all read from the picture as it was, the byte
// becomes (16 C - N) div 8 (truncated toward zero), then clamped to 0..255.
// The outermost rows and columns keep their values; a picture with fewer than
// 3 rows or columns does not change.
void Sharpen3x3(TBitmap& bitmap);
