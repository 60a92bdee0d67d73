#include "floodplain/vector_build.h"

#include <algorithm>
#include <atomic>

#include "common/processor.h"

namespace rivula::floodplain {

namespace {

// The widest build the processor runs (the eight-lane build needs fewer of the
// 512-bit sets than the processor level asks for, so that level runs it).
VectorBuild processor_build() {
    switch (processor_vectors()) {
        case ProcessorVectors::avx512:
            return VectorBuild::lanes8;
        case ProcessorVectors::avx2:
            return VectorBuild::lanes4;
        case ProcessorVectors::any:
            break;
    }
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
