// Highway's run-time choice of instruction set, steered for the tests and
// benchmarks that run the SIMD kernels on each instruction set this CPU has.
// The choice is process-wide: it applies to every dispatched kernel.
#pragma once

#include <string>
#include <vector>

namespace kerneltargets {

// The Highway targets built into the program that this CPU runs, best first.
std::vector<std::string> Available();

// From now on every dispatched kernel runs on the named target; "" (or a
// name not in Available) gives Highway's own choice back.
void Use(const std::string& name);

// Whether the CPU runs AVX-512 with VBMI (F, BW and VBMI), for the kernels
// written by hand for it. False where they are not built (not x86-64).
bool CpuHasVbmi();

}  // namespace kerneltargets
