// The one place that knows the two layouts. The channels of a pixel are all equal, so everywhere
// else several pixels are just one vector of values, one lane for each.
#pragma once

#include <cstring>

#include "pelmo/tables.h"
#include "simd/bytes.h"
#include "simd/registers.h"
#include "simd/wide.h"

namespace pelmo {
namespace {

// The result of a four-wide read.
template <Layout layout>
FourVectors four_pixels(Float4 values) {
  return layout == Layout::pixel_major ? spread(values) : repeat(values);
}

// Memory that takes pixels in groups of four. `store` takes one group, or two in a wide vector.
template <Layout layout>
struct Destination;

template <>
struct Destination<Layout::pixel_major> {
  float* out;

  static Destination eight_pixels_at(float* result) { return {result}; }

  template <class F>
  void store(size_t group, F values) const {
    store_spread(out + 16 * group, values);
  }

  // The same, for a loop that waits on its loads (see `store_spread_by_twos`).
  void store_by_twos(size_t group, Float4 values) const {
    store_spread_by_twos(out + 16 * group, values);
  }
};

template <>
struct Destination<Layout::transposed> {
  float *ch0, *ch1, *ch2, *ch3;

  static Destination eight_pixels_at(float* result) {
    return {result, result + 8, result + 16, result + 24};
  }

  template <class F>
  void store(size_t group, F values) const {
    pelmo::store(ch0 + 4 * group, values);
    pelmo::store(ch1 + 4 * group, values);
    pelmo::store(ch2 + 4 * group, values);
    pelmo::store(ch3 + 4 * group, values);
  }

  void store_by_twos(size_t group, Float4 values) const { store(group, values); }

  // Zeros for the groups from `first` to `end`, one channel after the other.
  void clear(size_t first, size_t end) const {
    const size_t bytes = 16 * (end - first);
    std::memset(ch0 + 4 * first, 0, bytes);
    std::memset(ch1 + 4 * first, 0, bytes);
    std::memset(ch2 + 4 * first, 0, bytes);
    std::memset(ch3 + 4 * first, 0, bytes);
  }
};

// Channel R of four colours, which is all that a write stores.
template <Layout layout>
Float4 intensities(Float4 c0, Float4 c1, Float4 c2, Float4 c3) {
  return layout == Layout::pixel_major ? first_lanes(c0, c1, c2, c3) : c0;
}

// The same for an array of colours.
template <Layout layout>
struct Colours {
  const float* floats;

  float intensity(size_t i) const { return floats[layout == Layout::pixel_major ? 4 * i : i]; }

  // As many as F has lanes, from colour i on.
  template <class F>
  F intensities(size_t i) const {
    if constexpr (layout == Layout::transposed) {
      return load<F>(floats + i);
    } else {
      return by_group<F>([&](size_t g) {
        const auto colour = [&](size_t k) { return load<Float4>(floats + 4 * (i + 4 * g + k)); };
        return first_lanes(colour(0), colour(1), colour(2), colour(3));
      });
    }
  }
};

}  // namespace
}  // namespace pelmo
