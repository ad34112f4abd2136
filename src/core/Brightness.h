// The per-channel brightness offset, shared by the skin smoothing (which
// lifts the image by +50 and lowers it by -20) and by the adjustment
// dialog's brightness slider (-100..100).
#pragma once

#include <cstdint>

#include "Bitmap.h"

constexpr int ClampByte(int value) { return value > 255 ? 255 : (value < 0 ? 0 : value); }

// Every byte := ClampByte(byte + delta).
void AddBrightness(TBitmap& bitmap, std::int8_t delta);
