// Quarter turns, half turns and mirrors, the engine the program runs: the
// same bytes as the literal turns of Rotate.h, each returned in a fresh
// bitmap so the source is only read.
//
// A quarter turn is a transposition of 3-byte pixels. Done row by row it
// would miss the cache on every write, so it runs in square tiles that fit
// in L1 (both the source and the destination tile stay resident while the
// tile is copied). A half turn and a left-right mirror reverse the pixels of
// each row; a top-bottom mirror copies rows in reverse order. Large pictures
// are split between two threads. threads: 1 or 2 (more are not used).
//
// Throws EVelumioError (source unchanged) when the result cannot be
// allocated.
#pragma once

#include "Bitmap.h"

TBitmap RotateClockwiseFast(const TBitmap& src, int threads = 2);         // as RotateClockwise
TBitmap RotateCounterClockwiseFast(const TBitmap& src, int threads = 2);  // as RotateCounterClockwise
TBitmap RotateHalfTurnFast(const TBitmap& src, int threads = 2);          // as RotateHalfTurn

// W x H: (x, y) goes to column W-1-x, row y.
TBitmap MirrorLeftRightFast(const TBitmap& src, int threads = 2);
// W x H: (x, y) goes to column x, row H-1-y.
TBitmap MirrorTopBottomFast(const TBitmap& src, int threads = 2);
// H x W: (x, y) goes to column y, row x (the main-diagonal mirror).
TBitmap TransposeFast(const TBitmap& src, int threads = 2);
// H x W: (x, y) goes to column H-1-y, row W-1-x (the anti-diagonal mirror).
TBitmap TransverseFast(const TBitmap& src, int threads = 2);
