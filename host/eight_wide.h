// Calling the eight-wide entry points of any build from code that is not compiled for AVX.
#pragma once

#include "pelmo/pelmo.h"

namespace pelmo::host {

// These two pass their lanes in ymm registers, and so live in a file that is compiled for AVX.
float* call_read8_avx(EntryPoint entry, float* result, const ImageDescriptor* image,
                      const Float4Pair& x, const Float4Pair& y);
void call_write8_avx(EntryPoint entry, const ImageDescriptor* image, const Float4Pair (&c)[4],
                     Int4 coord);

inline float* call_read8(Build build, EntryPoint entry, float* result, const ImageDescriptor* image,
                         const Float4Pair& x, const Float4Pair& y) {
  return build == Build::AVX10 ? call_read8_avx(entry, result, image, x, y)
                               : entry.read8_sse(result, image, x, y);
}

inline void call_write8(Build build, EntryPoint entry, const ImageDescriptor* image,
                        const Float4Pair (&c)[4], Int4 coord) {
  return build == Build::AVX10 ? call_write8_avx(entry, image, c, coord)
                               : entry.write8_sse(image, c[0], c[1], c[2], c[3], coord);
}

}  // namespace pelmo::host
