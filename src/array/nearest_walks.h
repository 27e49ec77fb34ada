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

// Whether it took the line; if not, it stored nothing.
template <SamplerIndex sampler, Layout layout>
bool read_nearest_walk(const ImageDescriptor& image, const Line& line,
                       const Destination<layout>& out) {
  Line texels;
  AxisWalk x, y;
  if (!in_texels<sampler>(image, line, texels) || !numbers_exact(line) ||
      !walked_axis<sampler, 0>(image, line, texels, x) ||
      !walked_axis<sampler, 1>(image, line, texels, y)) {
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
