// The entry point of velumio-bench, shared by every benchmark file.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
