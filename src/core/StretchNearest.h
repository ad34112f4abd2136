// The nearest-neighbour stretch: a picture copied onto a W x H one, every
// destination pixel a copy of one source pixel, never a blend. Enlarging
// repeats pixels, shrinking drops them, and the first and last source rows
// and columns are always among those taken. One mapping serves the dialog
// previews, the stretched image controls and resizing.
//
// StretchNearestLiteral is the definition: each pixel looked up on its own.
// StretchNearest is the schedule the program runs: the column map is worked
// out once, a destination row that takes the same source row as the one
// above is a memcpy of it, enlarged rows are gathered with byte permutes
// where the CPU has them, and large pictures are split between two threads.
// Both give the same bytes for every size pair.
#pragma once

#include "Bitmap.h"

// The source index that destination index d of n takes from a source of m:
// d * (m - 1) / (n - 1) rounded to nearest (halves up), so index 0 takes 0
// and index n - 1 takes m - 1. With n or m of 1 every index takes 0.
inline int NearestSourceIndex(int d, int n, int m) {
    if (n <= 1 || m <= 1) return 0;
    const long long num = static_cast<long long>(d) * (m - 1) * 2 + (n - 1);
    return static_cast<int>(num / (2LL * (n - 1)));
}

// A width x height bitmap: the whole of src stretched onto it. An empty src
// gives a black picture of the requested size; a size of 0 in either
// direction gives an empty bitmap of that size. Throws EVelumioError, before
// allocating, for a negative size or one beyond TBitmap's limit, and when
// the memory cannot be had.
TBitmap StretchNearestLiteral(const TBitmap& src, int width, int height);

// The same bytes as StretchNearestLiteral. threads: 1 or 2; the second is
// only used for large pictures.
TBitmap StretchNearest(const TBitmap& src, int width, int height, int threads = 2);

// Fills dst, at the size it already has, with the stretch of src.
void StretchNearest(const TBitmap& src, TBitmap& dst, int threads = 2);

// Where the CPU has AVX-512 VBMI, enlarged rows are gathered with byte
// permutes. For tests and benchmarks: whether it has, and a switch to
// gather with plain copies instead (set before stretching, not during).
bool StretchNearestVbmiAvailable();
void AllowStretchNearestVbmi(bool allow);
