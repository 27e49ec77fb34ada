// Where the texels of a line fall in the level 1 cache: 64-byte lines, and 4096 bytes from a line
// to the next one that competes for the same set of eight.
#pragma once

#include "simd/vector.h"

namespace pelmo {
namespace {

// Whether `elements` elements, each `bytes` after the one before, keep their texels in one set.
// So it is on a pitch that is a multiple of 4096 bytes, for a line that moves about one row, or a
// whole number of rows, from one element to the next. Elements 2048 bytes apart take turns between
// two sets: twice as far apart, they are in one.
inline bool in_one_cache_set(double bytes, size_t elements) {
  if (!(magnitude(bytes) >= 64 && magnitude(bytes) < 0x1p40)) return false;      // NaN too
  const double sets = double(int64_t(bytes / 4096 + (bytes < 0 ? -0.5 : 0.5)));  // rounded
  return magnitude(bytes - 4096 * sets) * double(elements) < 64;
}

}  // namespace
}  // namespace pelmo
