/*
 * Finds the processor's widest supported vector level once and keeps it in a function-local static
 * for later calls.
 */
#include "common/processor.h"

namespace rivula {

namespace {

ProcessorVectors find_processor_vectors() {
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
    __builtin_cpu_init();
    // Tested widest first, since a processor with this level also supports avx2.
    if (__builtin_cpu_supports("x86-64-v4")) return ProcessorVectors::avx512;
    if (__builtin_cpu_supports("avx2")) return ProcessorVectors::avx2;
#endif
    return ProcessorVectors::any;
}

}  // namespace

ProcessorVectors processor_vectors() {
    static const ProcessorVectors found = find_processor_vectors();
    return found;
}

}  // namespace rivula
