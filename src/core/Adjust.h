// Brightness, contrast and saturation, the literal definitions: each step
// written as defined, on 24-bit bitmaps. The adjustment dialog's preview runs
// them one at a time; its OK runs the fused pass of AdjustFast.h, which must
// give the same bytes as AdjustLiteral below.
//
// Brightness is AddBrightness (Brightness.h).
#pragma once

#include <string_view>

#include "Bitmap.h"
#include "Brightness.h"

// Reads every pixel of src and writes it, with its saturation changed, at the
// same place in dst (src and dst may be the same bitmap). k = clamp(3 *
// amount, -255, 255) + 255; each channel c becomes, limited to 0..255,
//   (gray - (gray * k >> 8)) + (c * k >> 8),  gray = (R + G + B) div 3,
// from two small tables. Amount 0 (k = 255) is not an exact identity, -85 and
// below give pure gray, 85 and above double each channel's distance from
// gray. Throws EVelumioError when dst is smaller than src.
void AdjustSaturation(const TBitmap& src, TBitmap& dst, int amount);

// Contrast about 127, per byte v: d = (|127 - v| * amount) div 255 (toward
// zero), v' = v > 127 ? v + d : v - d, limited to 0..255. The dialog passes
// twice its value, -200..200; amount 0 changes nothing.
void AdjustContrast(TBitmap& bitmap, int amount);

// The amount an edit's text stands for, in -100..100; 0 for text that is not
// a number. One character: its digit value or 0. Longer: an optional sign or
// a digit first, then digits only, else 0; the value is limited to
// -100..100, however many digits it has.
int TextToAmount(std::string_view text);

// The dialog's OK at full resolution, step by step: saturation from image
// into itself, then brightness, then contrast with twice the contrast value.
// Values are the dialog's; each is limited to -100..100 (LimitAmount).
int LimitAmount(int value);
void AdjustLiteral(TBitmap& image, int brightness, int contrast, int saturation);
