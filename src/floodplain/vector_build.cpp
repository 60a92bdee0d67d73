#include "floodplain/vector_build.h"

#include <algorithm>
#include <atomic>

namespace rivula::floodplain {

namespace {

VectorBuild processor_build() {
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw")) {
        return VectorBuild::lanes8;
    }
    if (__builtin_cpu_supports("avx2")) return VectorBuild::lanes4;
#endif
    return VectorBuild::any;
}

const VectorBuild widest = processor_build();

// (read by every batch; an atomic so that a change between steps is seen by the
// threads of the next step)
std::atomic<VectorBuild> in_use{widest};

}  // namespace

VectorBuild widest_vector_build() { return widest; }

VectorBuild batch_vector_build() { return in_use.load(std::memory_order_relaxed); }

void use_vector_build(VectorBuild build) {
    in_use.store(std::min(build, widest), std::memory_order_relaxed);
}

}  // namespace rivula::floodplain
