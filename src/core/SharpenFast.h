// Sharpening, the form the program runs: the same bytes as Sharpen3x3
// (Sharpen.h) for every picture, in one streaming pass. Each output row is a
// function of three source rows, so no copy of the source is made: the
// source is only read and the result goes to a fresh bitmap, row by row,
// through the SIMD kernel of SharpenKernels.cpp. Large pictures are split
// between two threads, top half and bottom half.
#pragma once

#include "Bitmap.h"

// The picture sharpened once. threads: 1 or 2 (more are not used; small
// pictures always run on one). Throws EVelumioError, leaving source as it
// is, when the result cannot be allocated.
TBitmap Sharpen3x3Fast(const TBitmap& source, int threads = 2);

// The same into an existing bitmap of source's size (EVelumioError for
// another size; target must not be source). Spares the page faults of a
// fresh result where a caller keeps a bitmap to reuse; every pixel byte of
// target is written.
void Sharpen3x3Into(const TBitmap& source, TBitmap& target, int threads = 2);
