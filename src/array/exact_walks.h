// Linear reads along a line that moves by whole texels across rows, or down one column, whose
// texel indices are those of a walk (see `walked_axis`). Between the edges of the image a kernel
// steps a pointer from element to element and blends with each element's own weights, scaling the
// texels first as the four-wide read's gather does; the groups at the edges go to that read.
#pragma once

#include <type_traits>

#include "array/axis_walk.h"
#include "array/line.h"
#include "array/row_kernels.h"
#include "array/walks.h"
#include "array/whole_steps.h"

namespace pelmo {
namespace {

// The weights of a group's elements along x and y, as the four-wide read finds them.
template <SamplerIndex sampler>
Points<Float4> own_weights(const ImageDescriptor& image, const Line& line, size_t group) {
  constexpr SamplerIndex unclamped = {
      sampler.address_mode == clamp_edge ? clamp_none : sampler.address_mode,
      sampler.normalized_coords};
  const Points<Float4> points = line.points(element_numbers(image, line, group));
  const auto weight = [&](Float4 c, Float4 size) {
    return from_centre(axis_coord<unclamped>(c, size)).weight;
  };
  return {weight(points.x, broadcast<0>(image.size)), weight(points.y, broadcast<1>(image.size))};
}

// Whether it took the line; if not, it stored nothing.
template <SamplerIndex sampler, Layout layout>
bool read_exact_walk(const ImageDescriptor& image, const Line& line,
                     const Destination<layout>& out) {
  Line texels;
  AxisWalk x, y;
  if (!in_texels<sampler>(image, line, texels) || !numbers_exact(line) ||
      !walked_axis<sampler, 0>(image, line, texels, x) ||
      !walked_axis<sampler, 1>(image, line, texels, y) || y.step == 0) {
    return false;
  }
  const GroupRange inside = {max(x.first_element_before(), y.first_element_before()),
                             min(x.last_element_not_beyond(), y.last_element_not_beyond())};
  if (inside.first >= inside.end) return false;

  read_four_wide<sampler>(image, line, out, {0, inside.first});
  const RunState run =
      run_state(image, texel_offset(image, ptrdiff_t(x.step), ptrdiff_t(y.step)), 0);
  const RowPair rows = rows_at<clamp_none>(image, x, y, inside.first);
  const auto values_from = [&]<class Kernel>(Kernel, ptrdiff_t n) {
    const Points<Float4> weights = own_weights<sampler>(image, line, inside.first + size_t(n) / 4);
    RunState own = run;
    own.x_weight = weights.x;
    const auto row = [&](const Byte* at) {
      return Kernel::template values<Float4>(at + n * run.stride, own);
    };
    const Float4 upper = row(rows.first);
    return rows.first == rows.second ? upper : lerp(upper, row(rows.second), weights.y);
  };
  const auto run_kernel = [&]<class Kernel>(Kernel kernel) {
    const auto paced = [&](auto paced_by) {
      sweep<1, Float4, paced_by>(out, inside,
                                 [&]<class F>(F, ptrdiff_t n) { return values_from(kernel, n); });
    };
    if (x.step == 0) return pace_column(x, y, run.stride, paced);
    paced(std::integral_constant<size_t, 0>{});
  };
  x.reach ? run_kernel(ScaledStridedPairKernel{}) : run_kernel(StridedByteKernel<>{});
  read_four_wide<sampler>(image, line, out, {inside.end, x.groups});
  return true;
}

}  // namespace
}  // namespace pelmo
