// Where the texels of a line fall in the level 1 cache: 64-byte lines, and 4096 bytes from a line
// to the next one that competes for the same set of eight.
#pragma once

#include "simd/processor.h"
#include "simd/rounding.h"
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

// Whether every row starts in one of two sets: on a pitch that is a multiple of 2048 bytes, rows a
// few apart compete for the same few sets.
inline bool crowded_pitch(size_t row_pitch) { return row_pitch % 2048 == 0; }

// How many bytes apart the texels of neighbouring elements are, with `step` in texels.
inline double bytes_apart(Float4 step, size_t row_pitch) {
  return double(step[0]) + double(step[1]) * double(row_pitch);
}

// How many bytes apart the texels of neighbouring elements are, as far as the sets above can tell.
// A row step within a sixteenth of a whole number counts as that number: such a line takes a row
// twice, or skips one, only now and then, and otherwise keeps to the sets of whole rows. Nearest
// rotations by 75 to 85 degrees then took 0.8 to 1.0 of the time on pitches of 4096 and 8192, and
// 0.7 to 0.85 in the AVX build on 2048. Without SSE4.1 the rounding follows the caller's mode,
// which can change only the speed.
inline double bytes_between_sets(Float4 step, size_t row_pitch) {
  const float rows = rint(step)[1];
  const float y = magnitude(step[1] - rows) <= 1.0f / 16 ? rows : step[1];
  return bytes_apart(with_lane<1>(step, y), row_pitch);
}

// Whether a walk down a column in one cache set makes each group's loads wait for the group four
// back rather than two (see `pace_column`). Paced by three or four, such walks took 1.4 to 1.7
// times as long on a Zen 2 core, and 0.76 to 0.93 of the time on a Zen 3 core, where six or eight
// were slower again. Later AMD families pace by four as well, untimed. The core is asked once;
// threads that ask at the same time store the same answer.
inline bool paces_one_set_columns_deeply() {
  static unsigned known = 0;  // 1 for no, 2 for yes
  unsigned answer = __atomic_load_n(&known, __ATOMIC_RELAXED);
  if (answer == 0) {
    answer = amd_family() >= 25 ? 2 : 1;
    __atomic_store_n(&known, answer, __ATOMIC_RELAXED);
  }
  return answer == 2;
}

}  // namespace
}  // namespace pelmo
