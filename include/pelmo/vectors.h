// The vector types in which coordinates, colours and results travel.
#pragma once

#include <cstdint>

#ifndef __SSE2__
#error "pelmo passes vectors in SSE registers: compile for x86-64, or with -m32 -msse2"
#endif

namespace pelmo {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));
using Uint4 = std::uint32_t __attribute__((vector_size(16)));

// Eight lanes as the AVX10 build takes them. Pass one only from a file compiled with -mavx: under
// a mere target attribute, Clang would put it on the stack.
using Float8 = float __attribute__((vector_size(32)));

// Eight lanes as the SSE3 and SSE41 builds take them.
struct Float4Pair {
  Float4 low;   // lanes 0 to 3
  Float4 high;  // lanes 4 to 7
};

}  // namespace pelmo
