// The unnormalized linear array reads under clamp to edge and clamp to border. Each call chooses
// one path here, and that path stores every group.
#pragma once

#include "array/axis_walk.h"
#include "array/fractional_paths.h"
#include "array/line.h"
#include "array/walks.h"
#include "frame/read_linear.h"

namespace pelmo {
namespace {

// Whether the first and the last element lie at least half a texel beyond the same edge. The pad
// elements have no say, and become zeros with the rest.
inline bool whole_span_outside(const ImageDescriptor& image, const Line& line) {
  return beyond_one_edge(image, line.point(0), line.point(line.count - 1));
}

// An axis is fast if its step is a whole number and the origin's fraction will last the line.
inline Mask4 fast_axes(const ImageDescriptor& image, const Line& line) {
  const Mask4 integral = to_float(to_int(line.step)) == line.step;
  return integral & fraction_guard(image, line.origin - read_constants(image).half_texel,
                                   line.element_number(line.count - 1));
}

template <SamplerIndex sampler, Layout layout>
void integer_step_run(const ImageDescriptor& image, Line line, const Destination<layout>& out) {
  const GroupRange all_groups = {0, line.group_count()};
  if constexpr (sampler.address_mode == clamp) {
    if (whole_span_outside(image, line)) return zero_fill(out, all_groups);
  } else {
    line.origin = min(line.origin, splat<Float4>(0x1p30f));  // the run origin; NaN becomes 2^30
  }

  const Mask4 fast = fast_axes(image, line);
  const bool fast_x = fast[0], fast_y = fast[1], level = line.step[1] == 0;
  const LinearPair origin = linear_pair<clamp_none>(line.origin, image.max_index);

  if (fast_x && fast_y && fits_32_bits<0>(line, origin) && fits_32_bits<1>(line, origin)) {
    const AxisWalk x = axis_walk<0>(image, line, origin);
    const AxisWalk y = axis_walk<1>(image, line, origin);
    if (!level) return diagonal_walk<sampler>(image, line, x, y, out);
    if (x.step != 0) return row_walk<sampler>(image, line, x, y, out);
    // The step-zero fill.
    return fill(out, all_groups, read_linear<Shape::image_2d, sampler>(image, line.origin));
  }

  const bool rows_inside = origin.first[1] >= 0 && origin.second[1] <= image.max_index[1];
  if (!fast_x && fast_y && level && rows_inside) {
    return fixed_row_pair_path<sampler>(image, line, origin, out);
  }
  generic_group_path<sampler>(image, line, out);
}

}  // namespace
}  // namespace pelmo
