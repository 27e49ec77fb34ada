// Nearest reads along a line whose texel indices are those of a walk: along each axis the
// coordinate stays where it is, or moves by a whole number of texels without rounding past a texel
// edge. Between the edges of the image a kernel then steps a pointer from texel to texel, and the
// groups at the edges go to the four-wide read.
#pragma once

#include "array/axis_walk.h"
#include "array/line.h"
#include "array/walks.h"
#include "array/whole_steps.h"

namespace pelmo {
namespace {

inline int64_t floor_of(double v) {  // |v| < 2^62, with no call to the C library
  const double whole = double(int64_t(v));
  return int64_t(whole > v ? whole - 1 : whole);
}

// The walk along `axis`, if the line makes one there.
template <SamplerIndex sampler, int axis>
bool nearest_axis_walk(const ImageDescriptor& image, const Line& line, const Line& texels,
                       AxisWalk& walk) {
  const Float4 size = broadcast<axis>(image.size);
  const auto coord = [&](size_t element) {
    return axis_coord<sampler>(broadcast<axis>(line.point(element)), size)[0];
  };
  const auto walk_from = [&](int64_t start, int64_t step) {
    walk = {.start = start,
            .step = step,
            .reach = 0,
            .extent = image.max_index[axis] + 1,
            .weight = 0,
            .groups = line.group_count()};
    return true;
  };

  // A coordinate that is the same at both ends is the same everywhere between.
  const float still = coord(0);
  if (still == coord(4 * line.group_count() - 1) && std::abs(still) < 0x1p22f) {  // not NaN
    return walk_from(floor_of(still), 0);
  }
  const float step = texels.step[axis];
  const bool whole_step = step == float(int32_t(step)) && std::abs(step) <= 4 && step != 0;
  if (!whole_step || whole_step_rounding<axis>(texels, 0) == StepRounding::crosses_edges) {
    return false;
  }
  return walk_from(floor_of(texels.origin[axis]) + int64_t(step) * line.start, int64_t(step));
}

// Whether it took the line; if not, it stored nothing.
template <SamplerIndex sampler, Layout layout>
bool read_nearest_walk(const ImageDescriptor& image, const Line& line,
                       const Destination<layout>& out) {
  Line texels;
  AxisWalk x, y;
  if (!in_texels<sampler>(image, line, texels) || !numbers_exact(line) ||
      !nearest_axis_walk<sampler, 0>(image, line, texels, x) ||
      !nearest_axis_walk<sampler, 1>(image, line, texels, y)) {
    return false;
  }
  const GroupRange inside = {max(x.first_element_before(), y.first_element_before()),
                             min(x.last_element_not_beyond(), y.last_element_not_beyond())};
  if (inside.first >= inside.end) return false;

  read_four_wide<sampler>(image, line, out, {0, inside.first});
  walk_diagonal_interior(image, x, y, out, inside);
  read_four_wide<sampler>(image, line, out, {inside.end, x.groups});
  return true;
}

}  // namespace
}  // namespace pelmo
