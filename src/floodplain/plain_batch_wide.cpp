// The eight-lane build of the batched interface stages. This file is compiled
// for processors with 512-bit vector arithmetic (CMakeLists.txt) and is only run
// on them (vector_build.h).
#include "floodplain/plain_batch.h"

namespace rivula::floodplain {

void compute_plain_batch_8(std::size_t k0, const std::size_t* ks, int count, PlainBatch& B, const RoutingView& v,
                           const RoutingParams& p, const RoutingHooks& hooks) {
#if defined(__AVX512F__)
    compute_plain_batch<Vec8>(k0, ks, count, B, v, p, hooks);
#else
    compute_plain_batch<Vec4>(k0, ks, count, B, v, p, hooks);
#endif
}

}  // namespace rivula::floodplain
