// Lines along a row that step by ±1 or ±2 texels, whose texel indices are those of a walk: every
// coordinate is exact, or its rounding cannot carry it past a texel edge or onto a centre. A row
// kernel then gives the four-wide read's values between the edges of the image, with the weights of
// each element's own coordinate, and the other groups get that read's values too (see
// `read_around_interior`). The line may be in normalized coordinates if the image's extents are
// powers of two, which scale exactly.
#pragma once

#include "array/axis_walk.h"
#include "array/line.h"
#include "array/row_kernels.h"
#include "array/walks.h"
#include "array/whole_steps.h"

namespace pelmo {
namespace {

// A walk along a row by ±1 or ±2 texels (see `walked_line`), if a row kernel takes it. The kernels
// take their weights from the origin's coordinate, or from each element's as the four-wide read
// does where a coordinate rounds. Whether it took the line; if not, it stored nothing.
//
// A long run with the origin's weights goes out of line where `long_runs_apart` holds. In line,
// linear downscales by two along rows of 512 elements in normalized coordinates took 1.45 to 1.9
// times as long as the same in texels transposed in the AVX build (0.39 to 0.49 ns a pixel against
// 0.26 to 0.27 on a Zen 3 core), and out of line 1.05 times as long (see also
// `walk_row_interior`).
template <SamplerIndex sampler, Layout layout>
bool read_exact_row(const ImageDescriptor& image, const Line& line, const Destination<layout>& out,
                    const AxisWalk& x, const AxisWalk& y, GroupRange inside,
                    StepRounding rounding) {
  if (y.step != 0 || !(x.step == 1 || x.step == -1 || x.step == 2 || x.step == -2)) return false;

  const RunState run = run_state(image, ptrdiff_t(x.step), x.weight);
  const RowPair rows = rows_at<clamp_none>(image, x, y, inside.first);
  // With the origin's weights, a pixel-major run by +1 takes its texels paired, as a walk in texels
  // does (see `walk_row_interior`); with their own weights the elements go in order. Normalized
  // copies of 512 elements from the centres then took 0.78 of their time in the AVX build, level
  // with the same rows in texels, where in order they took 1.25 to 1.29 times as long (Zen 5).
  const auto run_kernel = [&]<class Kernel, class PixelMajor = Kernel>(Kernel, PixelMajor = {}) {
    if (rounding == StepRounding::none) {
      using Origin = std::conditional_t<layout == Layout::pixel_major, PixelMajor, Kernel>;
      if (runs_apart<layout>(inside)) {
        return blend_rows_apart<Origin, clamp_none>(out, inside, run, rows);
      }
      return blend_rows<Origin, clamp_none>(out, inside, run, rows);
    }
    sweep_with_own_weights<Kernel, false>(image, out, inside, run, rows, x, y);
  };
  read_around_interior<sampler>(image, line, x, y, out, inside, [&] {
    if (x.step == 2) {
      x.reach ? run_kernel(SplitStepTwoKernel<1>{}) : run_kernel(AlignedStepTwoKernel<1>{});
    } else if (x.step == -2) {
      // Backward pairs of texels end to end are not a paired run: the four-wide read scales them
      // first.
      x.reach ? run_kernel(SplitStepTwoKernel<-1, true>{}) : run_kernel(AlignedStepTwoKernel<-1>{});
    } else if (x.step == 1) {
      x.reach ? run_kernel(SlidingWindowKernel<1>{}, SlidingWindowKernel<1, PairedUnitStepKernel>{})
              : run_kernel(AlignedUnitStepKernel<1>{}, PairedUnitStepKernel{});
    } else {
      x.reach ? run_kernel(SlidingWindowKernel<-1>{}) : run_kernel(AlignedUnitStepKernel<-1>{});
    }
  });
  return true;
}

}  // namespace
}  // namespace pelmo
