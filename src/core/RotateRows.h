// Row kernels of the turn engine (RotateFast.cpp), SIMD through Highway with
// run-time dispatch. Internal to the turn engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rotate {

// d[0..3w) := the w pixels of s in reverse order; nothing else of d is
// written. s and d must not overlap.
void ReverseRow(const std::uint8_t* s, std::uint8_t* d, int w);

// One tile of a quarter turn: destination rows 0..rows-1, each of `columns`
// pixels, dstStride bytes apart from dst on. Pixel c of row r is the source
// pixel at first + r * rowStep + c * colStep (steps in bytes, either sign).
// Reads 4 bytes at each source pixel, one past the pixel, so the tile must
// not hold the last pixel of the source buffer. Writes the tile's 3 * columns
// bytes of each row and may scribble on up to `slack` bytes after them:
// bytes of the same row that the caller writes afterwards.
void GatherTile(const std::uint8_t* first, std::ptrdiff_t colStep, std::ptrdiff_t rowStep, std::uint8_t* dst,
                std::ptrdiff_t dstStride, int columns, int rows, int slack);

// The instruction sets the kernels were built for that this CPU runs, best
// first, and a switch to run them with one of those ("" = the best again).
// For tests and the benchmark.
std::vector<std::string> KernelTargets();
void UseKernelTarget(const std::string& name);

}  // namespace rotate
