// Brightness, contrast and saturation as the adjustment dialog's OK applies
// them, the schedule the program runs: the same bytes as AdjustLiteral
// (Adjust.h), saturation then brightness then contrast, in one pass over the
// image instead of three. Each pixel's saturation is computed with 16-bit
// multiply-highs in place of the two tables; brightness and contrast, two
// per-byte maps, follow on the same registers (with AVX-512 VBMI, as one
// 256-entry table lookup).
#pragma once

#include "Bitmap.h"

// AdjustLiteral on a copy of src, returned as a new bitmap. Values are the
// dialog's, each limited to -100..100. threads: 1 or 2; the second is used
// only for large images.
TBitmap AdjustFast(const TBitmap& src, int brightness, int contrast, int saturation, int threads = 2);
