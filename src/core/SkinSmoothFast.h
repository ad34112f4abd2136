// Skin smoothing, the engine the program runs: the same result as
// SmoothPipelineLiteral (SkinSmooth.h), byte for byte, for every image, in one
// streaming pass instead of about thirty.
//
// The detail mask is gray, so it is computed on the green bytes alone. The
// eight in-place blur passes of each blurred plane run as a wavefront, each
// pass three rows behind the one before, over a small ring of rows; the blend
// of a row is done as soon as both blurred planes have it. The two planes are
// independent and run on two threads. Temporaries: about 400 rows of W bytes,
// whatever the height.
#pragma once

#include <functional>

#include "Bitmap.h"

// Smooths image in place. progress (may be empty) is called on the calling
// thread with 10, 20, 50, 51, 61, 81, 91 in this order: 10 when the work
// starts, each of the others once that share of the stream is done, 91 at the
// end. threads: 1 or 2 (more are not used). Throws EVelumioError, with the
// image unchanged, when the working rows cannot be allocated; an exception
// from progress comes out after the image is smoothed.
void SmoothPipeline(TBitmap& image, const std::function<void(int position)>& progress = {}, int threads = 2);

// The same bytes into a fresh bitmap, source unchanged: no copy of the source
// is made, so this costs the engine's own pass only, and a source that shares
// its buffer (the working image with the undo snapshot) stays shared. Same
// progress, threads and errors (the source is left as it was in any case).
TBitmap Smoothed(const TBitmap& source, const std::function<void(int position)>& progress = {}, int threads = 2);
