// Which vector build of the batched interface kernel a run uses.
//
// The kernel is built for processors with 512-bit vector arithmetic (eight lanes),
// for those with 256-bit arithmetic (four lanes) and for any x86-64 (four lanes).
// Every build gives the same bits; the widest one the processor runs is taken,
// unless a narrower one was asked for (the tests run each build the processor
// has against the one-interface computation, and the benchmarks compare them).
#pragma once

namespace rivula::floodplain {

enum class VectorBuild { any = 0, lanes4 = 1, lanes8 = 2 };

// The widest build the processor runs.
VectorBuild widest_vector_build();

// The build the batched kernel uses now.
VectorBuild batch_vector_build();

// Uses `build`, or the widest the processor runs where that is narrower. Call it
// between steps, not while a step runs.
void use_vector_build(VectorBuild build);

}  // namespace rivula::floodplain
