// Skin smoothing, the literal definition: the small pixel procedures the
// filter is built from and the pipeline that chains them, each written step by
// step as defined, on full 24-bit bitmaps and in place. This is the reference
// the fast engine (SkinSmoothFast.h) must match byte for byte; it is slow on
// purpose (several full-size temporaries, about thirty passes over memory).
//
// All procedures take width and height from their first argument; every
// operand of one call must have that size (EVelumioError otherwise).
#pragma once

#include <cstdint>

#include "Bitmap.h"
#include "Brightness.h"  // AddBrightness, ClampByte

// Per byte, with a the Source byte and d the Dest byte; Source and Dest may be
// the same bitmap (each byte is read, then written at the same place).
// Overlay tests the Dest byte, hard light the Source byte; both use
// d < 128 ? (a*d) >> 7 : 255 - (((255-a)*(255-d)) >> 7).
void BlendOverlay(const TBitmap& source, TBitmap& dest);
void BlendHardLight(const TBitmap& source, TBitmap& dest);
void BlendAddClamped(const TBitmap& source, TBitmap& dest);  // min(255, a + d)
void BlendDifference(const TBitmap& source, TBitmap& dest);  // |a - d|

// Dest := (Other*m + Dest*(255-m)) div 255 per byte, m the Mask pixel's
// luminance in extended precision rounded half to even (a gray pixel of level v
// gives exactly v).
TBitmap& MaskBlend(TBitmap& dest, const TBitmap& other, const TBitmap& mask);

// One in-place blur pass with the four diagonal samples (u, c1), (l, c1),
// (u, c2), (l, c2); rows top to bottom, pixels left to right, each pixel
// reading what the pass has already written. Past the far edge the lower row
// is H - y and the right column W - x. Where that would still leave the image
// (fewer than radius + 1 rows or columns) the sample is clamped into it, so
// any image of at least one pixel is blurred. Radius 0 changes nothing.
void BoxBlurDiagonal(TBitmap& bitmap, int radius);

// BoxBlurDiagonal(bitmap, 3), lastPass + 1 times (none for a negative value).
void BlurPasses(TBitmap& bitmap, int lastPass);

void InvertBitmap(TBitmap& bitmap);   // every byte v := 255 - v
void GrayFromGreen(TBitmap& bitmap);  // blue and red := green

// Replaces a gray image S by its detail mask: hard light of
// |128 - min(255, S + blur(255 - S))| over 255 - |128 - min(255, 255 - S + blur(S))|.
void BuildDetailMask(TBitmap& mask);

// Inverts the mask and raises its contrast (overlay of the inverted mask onto
// its overlay with itself): a decreasing map, 0 -> 255, 128 -> 125, 255 -> 0.
void InvertAndOverlay(TBitmap& mask);

// The whole filter on image, in place: detail mask from the green channel,
// image := MaskBlend(image, image + 50, mask) - 20. Empty images stay as they
// are.
void SmoothPipelineLiteral(TBitmap& image);
