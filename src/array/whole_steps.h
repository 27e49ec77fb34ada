// Whether the elements of a line move by whole texels along an axis as the reads compute them:
// each coordinate is origin + step × element number, rounded once or twice, and its texel index is
// what a walk would give.
#pragma once

#include <cmath>

#include "array/line.h"
#include "simd/vector.h"

namespace pelmo {
namespace {

inline bool is_power_of_two(float v) {
  return v > 0 && v < 0x1p64f && (__builtin_bit_cast(uint32_t, v) & 0x7FFFFF) == 0;
}

// The line in texels, if normalized coordinates scale to them exactly: on extents that are powers
// of two.
template <SamplerIndex sampler>
bool in_texels(const ImageDescriptor& image, const Line& line, Line& texels) {
  const Float4 scale = sampler.normalized_coords ? image.size : splat<Float4>(1);
  if (sampler.normalized_coords && !(is_power_of_two(scale[0]) && is_power_of_two(scale[1]))) {
    return false;
  }
  texels = {line.start, line.count, line.origin * scale, line.step * scale};
  return true;
}

// Element numbers that floats count exactly, whose products with a step of up to 2 are exact too.
// The pad elements count: the four-wide read samples them as well.
inline bool numbers_exact(const Line& line) {
  constexpr int64_t exact_numbers = 1 << 22;
  const int64_t first = line.start, last = line.start + 4 * int64_t(line.group_count()) - 1;
  return line.count <= size_t{exact_numbers} && first > -exact_numbers && last < exact_numbers;
}

enum class StepRounding { crosses_edges, none, within_texels };

// How the coordinates along `axis` of a line in texels round, with a whole step. The index changes
// where the coordinate less `edge` is a whole number: 0.5 for the linear filter, 0 for nearest.
// Within texels, each coordinate rounds, but by too little to cross a whole number or land on one.
template <int axis>
StepRounding whole_step_rounding(const Line& texels, double edge) {
  const double origin = texels.origin[axis], step = texels.step[axis];
  const int64_t first = texels.start, last = texels.start + 4 * int64_t(texels.group_count()) - 1;
  const double start = origin + step * double(first), end = origin + step * double(last);
  const double largest = max(std::abs(origin), max(std::abs(start), std::abs(end)));
  if (!(largest < 0x1p22)) return StepRounding::crosses_edges;  // NaN too

  // Sums in double are exact in every rounding mode while the origin's last bit is at least 2^-27
  // and the magnitudes stay below 2^26.
  if (!(origin == 0 || std::abs(origin) >= 0x1p-4)) return StepRounding::crosses_edges;

  const auto exact = [](double v) { return double(float(v)) == v; };
  if (exact(start) && exact(end) && exact(start - edge) && exact(end - edge) &&
      exact(origin - edge)) {
    return StepRounding::none;
  }
  // Each coordinate takes at most two roundings, each less than an ulp of the largest magnitude;
  // so does the origin's. The fraction stays clear of both ends by more. No call to the C library
  // takes the floor.
  const double from_edge = origin - edge, whole = double(int64_t(from_edge));
  const double fraction = from_edge - (whole > from_edge ? whole - 1 : whole);
  const double margin = (largest + 1) * 0x1p-21;
  return margin < fraction && fraction < 1 - margin ? StepRounding::within_texels
                                                    : StepRounding::crosses_edges;
}

}  // namespace
}  // namespace pelmo
