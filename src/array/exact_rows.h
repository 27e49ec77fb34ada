// Lines along a row that step by ±1 or ±2 texels, whose texel indices are those of a walk: every
// coordinate is exact, or its rounding cannot carry it past a texel edge or onto a centre. A row
// kernel then gives the four-wide read's values between the edges of the image, with the weights of
// each element's own coordinate, and the groups at the edges go to that read itself. The line may
// be in normalized coordinates if the image's extents are powers of two, which scale exactly.
#pragma once

#include "array/axis_walk.h"
#include "array/line.h"
#include "array/row_kernels.h"
#include "array/walks.h"
#include "array/whole_steps.h"

namespace pelmo {
namespace {

// Whose weights the elements of a row blend with.
enum class RowWeights { none, of_the_origin, each_its_own };

// The walks along x and y of a row, and whose weights its elements blend with. The walk takes its
// weights from the origin's coordinate, and the four-wide read from each element's. Where none of
// them rounds, they agree.
template <SamplerIndex sampler>
RowWeights row_weights(const ImageDescriptor& image, const Line& line, AxisWalk& x, AxisWalk& y) {
  Line texels;
  if (!in_texels<sampler>(image, line, texels) || !numbers_exact(line)) return RowWeights::none;
  const float step = magnitude(texels.step[0]);
  if (!(step == 1 || step == 2) || line.step[1] != 0 ||
      walked_axis<sampler, 1>(image, line, texels, y) == StepRounding::crosses_edges) {
    return RowWeights::none;
  }
  switch (walked_axis<sampler, 0>(image, line, texels, x)) {
    case StepRounding::none: return RowWeights::of_the_origin;
    case StepRounding::within_texels: return RowWeights::each_its_own;
    case StepRounding::crosses_edges: break;
  }
  return RowWeights::none;
}

// Whether it took the line; if not, it stored nothing.
//
// A long run with the origin's weights goes out of line where `long_runs_apart` holds. In line,
// linear downscales by two along rows of 512 elements in normalized coordinates took 1.45 to 1.9
// times as long as the same in texels transposed in the AVX build (0.39 to 0.49 ns a pixel against
// 0.26 to 0.27 on a Zen 3 core), and out of line 1.05 times as long (see also
// `walk_row_interior`).
template <SamplerIndex sampler, Layout layout>
bool read_exact_row(const ImageDescriptor& image, const Line& line,
                    const Destination<layout>& out) {
  AxisWalk x, y;
  const RowWeights weights = row_weights<sampler>(image, line, x, y);
  if (weights == RowWeights::none) return false;
  const bool rows_inside = y.start >= 0 && y.start + y.reach < y.extent;
  const GroupRange inside = {x.first_element_before(), x.last_element_not_beyond()};
  // Backward pairs of texels end to end are not a paired run: the four-wide read scales them first.
  const bool kernel_scales_alike = x.step != -2 || x.reach == 0;
  if (!rows_inside || inside.first >= inside.end || !kernel_scales_alike) return false;

  read_four_wide<sampler>(image, line, out, {0, inside.first});
  const RunState run = run_state(image, ptrdiff_t(x.step), x.weight);
  const RowPair rows = rows_at<clamp_none>(image, x, y, inside.first);
  const auto run_kernel = [&]<class Kernel>(Kernel) {
    if (weights == RowWeights::of_the_origin) {
      if (runs_apart<layout>(inside)) {
        return blend_rows_apart<Kernel, clamp_none>(out, inside, run, rows);
      }
      return blend_rows<Kernel, clamp_none>(out, inside, run, rows);
    }
    sweep_with_own_weights<Kernel, false>(image, out, inside, run, rows, x, y);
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
