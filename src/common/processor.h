// The vector arithmetic of the processor the run is on, for the kernels that
// are built more than once (the batched interface computation, the step maxima).
#pragma once

namespace rivula {

// The widest vector arithmetic the processor runs, with the operating system
// saving its registers: any x86-64; AVX2 (256-bit); or the 512-bit level of
// x86-64 (AVX-512 F, CD, DQ, VL and BW, with AVX2, FMA and BMI2 besides).
// Other compilers and processors count as `any`.
enum class ProcessorVectors { any = 0, avx2 = 1, avx512 = 2 };

// Found once, at the first call.
ProcessorVectors processor_vectors();

}  // namespace rivula
