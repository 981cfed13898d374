#pragma once

// Marks a function whose loops over bytes are worth building twice: for
// AVX2, which takes 32 bytes a step, and for any x86-64 (16). The one to use
// is chosen when the program starts. Only the width of the steps differs:
// the compiler reorders no floating-point sums and fuses no multiply-adds
// for either, so both give the same results to the bit.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__)
#define PLATFORM_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PLATFORM_VECTOR_CLONES
#endif
