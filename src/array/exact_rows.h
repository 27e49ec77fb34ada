// Lines along a row whose coordinates are all exact: a step of ±1 or ±2 texels, from an origin
// whose fraction lasts the whole line. Each element then has the weights of every other, so a row
// kernel gives the four-wide read's values between the edges of the image, and the groups at the
// edges go to that read itself. The line may be in normalized coordinates if the image's extents
// are powers of two, which scale them exactly.
#pragma once

#include "array/axis_walk.h"
#include "array/line.h"
#include "array/row_kernels.h"
#include "array/walks.h"

namespace pelmo {
namespace {

inline bool is_power_of_two(float v) {
  return v > 0 && v < 0x1p64f && (__builtin_bit_cast(uint32_t, v) & 0x7FFFFF) == 0;
}

// The line in texels, if scaling it loses nothing and every coordinate along it is exact. The pad
// elements count: the four-wide read samples them too.
template <SamplerIndex sampler>
bool exact_in_texels(const ImageDescriptor& image, const Line& line, Line& texels) {
  const Float4 scale = sampler.normalized_coords ? image.size : splat<Float4>(1);
  if (sampler.normalized_coords && !(is_power_of_two(scale[0]) && is_power_of_two(scale[1]))) {
    return false;
  }
  texels = {line.start, line.count, line.origin * scale, line.step * scale};
  const float step = texels.step[0];
  if (!(std::abs(step) == 1 || std::abs(step) == 2) || line.step[1] != 0) return false;

  // Element numbers that floats count exactly, and products with the step that are exact too.
  constexpr int64_t exact_numbers = 1 << 22;
  const int64_t first = line.start, last = line.start + 4 * int64_t(line.group_count()) - 1;
  if (line.count > size_t{exact_numbers} || first <= -exact_numbers || last >= exact_numbers) {
    return false;
  }
  const auto exact_at = [&](int64_t number) {
    const double x = double(texels.origin[0]) + double(step) * double(number);
    return std::abs(x) < 0x1p22 && double(float(x)) == x;  // false for NaN
  };
  return exact_at(first) && exact_at(last) && std::abs(texels.origin[1]) < 0x1p22f;
}

// Whether it took the line; if not, it stored nothing.
template <SamplerIndex sampler, Layout layout>
bool read_exact_row(const ImageDescriptor& image, const Line& line,
                    const Destination<layout>& out) {
  Line texels;
  if (!exact_in_texels<sampler>(image, line, texels)) return false;
  const LinearPair origin = linear_pair<clamp_none>(texels.origin, image.max_index);
  const bool rows_inside = origin.first[1] >= 0 && origin.second[1] <= image.max_index[1];
  const AxisWalk x = axis_walk<0>(image, texels, origin);
  const AxisWalk y = axis_walk<1>(image, texels, origin);
  const GroupRange inside = {x.first_element_before(), x.last_element_not_beyond()};
  // Backward pairs of texels end to end are not a paired run: the four-wide read scales them first.
  const bool kernel_scales_alike = x.step != -2 || x.reach == 0;
  if (!rows_inside || inside.first >= inside.end || !kernel_scales_alike) return false;

  read_four_wide<sampler>(image, line, out, {0, inside.first});
  const RunState run = run_state(image, ptrdiff_t(x.step), x.weight);
  const RowPair rows = rows_at<clamp_none>(image, x, y, inside.first);
  const auto run_kernel = [&]<class Kernel>(Kernel) {
    blend_rows<Kernel, clamp_none>(out, inside, run, rows);
  };
  if (x.step == 2) {
    x.reach ? run_kernel(SplitStepTwoKernel<1>{}) : run_kernel(AlignedStepTwoKernel<1>{});
  } else if (x.step == -2) {
    run_kernel(AlignedStepTwoKernel<-1>{});
  } else if (x.step == 1) {
    x.reach ? run_kernel(SlidingWindowKernel<1>{}) : run_kernel(AlignedUnitStepKernel<1>{});
  } else {
    x.reach ? run_kernel(SlidingWindowKernel<-1>{}) : run_kernel(AlignedUnitStepKernel<-1>{});
  }
  read_four_wide<sampler>(image, line, out, {inside.end, x.groups});
  return true;
}

}  // namespace
}  // namespace pelmo
