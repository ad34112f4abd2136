// The EXIF Orientation tag: how a stored picture must be turned or mirrored
// to be seen upright. The codecs call this after decoding.
#pragma once

#include "Bitmap.h"

// The upright picture for the stored one and its Orientation value:
//   1 as stored            5 transpose (mirror left-right, then a quarter
//   2 mirror left-right      turn counter-clockwise)
//   3 half turn            6 quarter turn clockwise
//   4 mirror top-bottom    7 transverse (mirror left-right, then a quarter
//                            turn clockwise)
//                          8 quarter turn counter-clockwise
// Any other value (absent, 0, out of range) leaves the picture as stored.
TBitmap ApplyExifOrientation(const TBitmap& stored, int orientation);
