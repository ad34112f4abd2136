// Quarter turns, half turns and mirrors, the engine the program runs: the
// same bytes as the literal turns of Rotate.h, each returned in a fresh
// bitmap so the source is only read.
//
// A quarter turn is a transposition of 3-byte pixels. Done row by row it
// would miss the cache on every write, so it runs in tiles whose source and
// destination rows both stay in L2 while the tile is copied, each
// destination row stretch filled by vector gathers. A half turn and a left-right mirror reverse the pixels of
// each row with SIMD shuffles; a top-bottom mirror copies rows in reverse
// order. Large pictures are split between two threads. threads: 1 or 2
// (more are not used).
//
// Throws EVelumioError (source unchanged) when the result cannot be
// allocated.
#pragma once

#include "Bitmap.h"

enum class TTurn {
    Clockwise,         // as RotateClockwise: H x W, (x, y) to column H-1-y, row x
    CounterClockwise,  // as RotateCounterClockwise: H x W, (x, y) to column y, row W-1-x
    HalfTurn,          // as RotateHalfTurn: W x H, (x, y) to column W-1-x, row H-1-y
    MirrorLeftRight,   // W x H, (x, y) to column W-1-x, row y
    MirrorTopBottom,   // W x H, (x, y) to column x, row H-1-y
    Transpose,         // H x W, (x, y) to column y, row x (the main-diagonal mirror)
    Transverse,        // H x W, (x, y) to column H-1-y, row W-1-x (the anti-diagonal mirror)
};

TBitmap Turned(const TBitmap& src, TTurn turn, int threads = 2);

// The same into dst, which must already have the turned size (EVelumioError
// otherwise); every pixel of dst is written. For callers that keep a result
// bitmap from one turn to the next. (A dst that shares src's pixels is
// detached first, like any bitmap written to.)
void TurnInto(const TBitmap& src, TTurn turn, TBitmap& dst, int threads = 2);

inline TBitmap RotateClockwiseFast(const TBitmap& src, int threads = 2) { return Turned(src, TTurn::Clockwise, threads); }
inline TBitmap RotateCounterClockwiseFast(const TBitmap& src, int threads = 2) {
    return Turned(src, TTurn::CounterClockwise, threads);
}
inline TBitmap RotateHalfTurnFast(const TBitmap& src, int threads = 2) { return Turned(src, TTurn::HalfTurn, threads); }
inline TBitmap MirrorLeftRightFast(const TBitmap& src, int threads = 2) {
    return Turned(src, TTurn::MirrorLeftRight, threads);
}
inline TBitmap MirrorTopBottomFast(const TBitmap& src, int threads = 2) {
    return Turned(src, TTurn::MirrorTopBottom, threads);
}
inline TBitmap TransposeFast(const TBitmap& src, int threads = 2) { return Turned(src, TTurn::Transpose, threads); }
inline TBitmap TransverseFast(const TBitmap& src, int threads = 2) { return Turned(src, TTurn::Transverse, threads); }
