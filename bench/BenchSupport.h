// What every benchmark of velumio-bench shares: the 6000 x 4000 test
// picture, the memcpy floor, and the ratios printed after the runs.
//
// Each operation's file adds its benchmarks and names the ratios it wants
// printed, e.g.
//
//   static const int ratios = AddRatio("sharpen, 2 threads / memcpy",
//                                      "BM_SharpenFast/threads:2/real_time", "BM_Memcpy/real_time");
//
// A ratio is printed when both runs took place (so --benchmark_filter keeps
// working); it is the ratio of their median times over
// --benchmark_repetitions, since a shared machine's memcpy alone varies by a
// tenth from one repetition to the next.
#pragma once

#include "Bitmap.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <string>

inline constexpr int kBenchWidth = 6000, kBenchHeight = 4000;

// Smooth light-to-dark gradients with a fine grain, like skin: 6000 x 4000.
const TBitmap& Portrait();

// Pixel bytes of a bitmap, padding included.
inline std::size_t ImageBytes(const TBitmap& b) { return static_cast<std::size_t>(b.Stride()) * b.Height(); }

// Registers a ratio line; returns a dummy so it can initialise a static.
int AddRatio(std::string label, std::string numerator, std::string denominator);
// The same for (total - part) / denominator: what a command spends beyond its
// operation, counted in memcpys.
int AddExcessRatio(std::string label, std::string total, std::string part, std::string denominator);

// Registers work to do in main before the benchmarks run (memory
// measurements, benchmarks that depend on the CPU); returns a dummy.
int AddBeforeRuns(std::function<void()> work);

// Peak resident size of the process so far, in KiB.
long PeakResidentKiB();
