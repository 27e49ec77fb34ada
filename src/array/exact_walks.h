// Reads along a line whose texel indices are those of a walk (see `walked_line`): it stays on a
// column or row, or moves by whole texels, and its coordinates round too little to cross a texel
// edge. Between the edges of the image a kernel steps a pointer from element to element, and the
// other groups get the four-wide read's values (see `read_around_interior`). A linear kernel here
// blends with each element's own weights and scales the texels first, as the four-wide read's
// gather does.
#pragma once

#include <type_traits>

#include "array/axis_walk.h"
#include "array/exact_rows.h"
#include "array/line.h"
#include "array/row_kernels.h"
#include "array/walks.h"
#include "array/whole_steps.h"

namespace pelmo {
namespace {

// The interior run of a linear walk, with each element's own weights.
template <Layout layout>
void walk_exact_interior(const ImageDescriptor& image, const AxisWalk& x, const AxisWalk& y,
                         const Destination<layout>& out, GroupRange inside) {
  if (x.reach == 0 && y.reach == 0) {
    // Every element lies on a texel centre and takes that texel alone, as in a nearest walk.
    return walk_diagonal_interior(image, x, y, out, inside);
  }
  const RunState run =
      run_state(image, texel_offset(image, ptrdiff_t(x.step), ptrdiff_t(y.step)), 0);
  const RowPair rows = rows_at<clamp_none>(image, x, y, inside.first);
  const auto run_kernel = [&]<class Kernel>(Kernel) {
    if (y.step == 0) {
      return sweep_with_own_weights<Kernel, false>(image, out, inside, run, rows, x, y);
    }
    if (x.step == 0) {
      return pace_column(x, y, run.stride, [&](auto paced_by, auto order) {
        sweep_with_own_weights<Kernel, true, 1, paced_by, order>(image, out, inside, run, rows, x,
                                                                 y);
      });
    }
    // From 32 groups on, four stretches take turns, as in `walk_interior`: normalized diagonals by
    // one texel off the centres, 512 elements on a pitch of 2048, took 0.70 to 0.89 of the time of
    // one (Zen 5). Shorter lines go in one: of 64 elements, four stretches took 1.2 times as long,
    // four lanes at a time too.
    if (inside.end - inside.first < 32) {
      return sweep_with_own_weights<Kernel, true>(image, out, inside, run, rows, x, y);
    }
    sweep_with_own_weights<Kernel, true, 4>(image, out, inside, run, rows, x, y);
  };
  x.reach ? run_kernel(ScaledStridedPairKernel{}) : run_kernel(StridedByteKernel<>{});
}

// A linear read: a row kernel takes the rows that it can, and the walk the rest. Whether it took
// the line; if not, it stored nothing. The row kernels take every row by two texels whose pairs lie
// end to end, which the four-wide read scales after the x blend, and the walk does not.
template <SamplerIndex sampler, Layout layout>
bool read_exact_walk(const ImageDescriptor& image, const Line& line,
                     const Destination<layout>& out) {
  AxisWalk x, y;
  GroupRange inside;
  const StepRounding rounding = walked_line<sampler>(image, line, x, y, inside);
  if (rounding == StepRounding::crosses_edges) return false;
  if (read_exact_row<sampler>(image, line, out, x, y, inside, rounding)) return true;
  read_around_interior<sampler>(image, line, x, y, out, inside,
                                [&] { walk_exact_interior(image, x, y, out, inside); });
  return true;
}

// A nearest read: the kernel fetches the texels of a walk, and one that steps a texel at a time
// along a row copies them, as the path of clamp to border does. A copy clamped to the edge then
// took 0.4 to 0.9 of the time. Whether it took the line; if not, it stored nothing.
template <SamplerIndex sampler, Layout layout>
bool read_nearest_walk(const ImageDescriptor& image, const Line& line,
                       const Destination<layout>& out) {
  AxisWalk x, y;
  GroupRange inside;
  if (walked_line<sampler>(image, line, x, y, inside) == StepRounding::crosses_edges) return false;

  read_around_interior<sampler>(image, line, x, y, out, inside, [&] {
    if (x.step == 1 && y.step == 0) {
      const Byte* row = rows_at<clamp_none>(image, x, y, inside.first).first;
      copy_row(out, inside, run_state(image, 1, 0), row);
    } else {
      walk_diagonal_interior(image, x, y, out, inside);
    }
  });
  return true;
}

}  // namespace
}  // namespace pelmo
