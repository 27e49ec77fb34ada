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

// The AMD family of this core (see `amd_family`), asked once. Threads that ask at the same time
// store the same answer.
inline unsigned core_family() {
  static unsigned known = ~0u;  // not asked yet
  unsigned family = __atomic_load_n(&known, __ATOMIC_RELAXED);
  if (family == ~0u) {
    family = amd_family();
    __atomic_store_n(&known, family, __ATOMIC_RELAXED);
  }
  return family;
}

// Whether a walk down a column in one cache set makes each group's loads wait for the group four
// back rather than two (see `pace_column`). Paced by three or four, such walks took 1.4 to 1.7
// times as long on a Zen 2 core, and 0.76 to 0.93 of the time on a Zen 3 core, where six or eight
// were slower again. On a Zen 5 core four took as long as no pacing at all, and two or six 1.26 to
// 1.33 times as long, over transposes and walks down by two rows on pitches of 4096 and 8192.
inline bool paces_one_set_columns_deeply() { return core_family() >= 25; }

// Whether a walk down a column of one texel an element, whose rows take turns between two cache
// sets, is paced (see `pace_column`). On a Zen 5 core, whose level 1 cache holds twelve lines a
// set rather than eight, pacing made transposes on a pitch of 2048 1.15 to 1.4 times as slow.
inline bool paces_two_set_columns() { return core_family() < 26; }

}  // namespace
}  // namespace pelmo
