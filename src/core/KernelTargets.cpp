#include "KernelTargets.h"

#include <hwy/targets.h>

#include <cstdint>

namespace kerneltargets {

namespace {
std::int64_t forcedTarget = 0;  // 0: Highway picks the best
}

std::vector<std::string> Available() {
    hwy::SetSupportedTargetsForTest(0);
    std::vector<std::string> names;
    // Lower bits are better targets: the list comes out best first.
    for (std::int64_t target : hwy::SupportedAndGeneratedTargets()) names.emplace_back(hwy::TargetName(target));
    hwy::SetSupportedTargetsForTest(forcedTarget);
    return names;
}

void Use(const std::string& name) {
    hwy::SetSupportedTargetsForTest(0);
    forcedTarget = 0;
    for (std::int64_t target : hwy::SupportedAndGeneratedTargets())
        if (name == hwy::TargetName(target)) forcedTarget = target;
    hwy::SetSupportedTargetsForTest(forcedTarget);
}

bool CpuHasVbmi() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();  // may run from a static initialiser, before the runtime's own
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
#else
    return false;
#endif
}

}  // namespace kerneltargets
