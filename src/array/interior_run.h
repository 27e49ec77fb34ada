// Running a kernel over consecutive groups, with the blend between its two rows. Both rows are
// blended in one sweep, and each group is stored once.
#pragma once

#include "array/group_range.h"
#include "array/row_kernels.h"
#include "frame/layout.h"

namespace pelmo {
namespace {

template <class Kernel, size_t stretches = 1, class Lanes = Wide, size_t paced_by = 0,
          Order order = Order::forwards, Layout layout>
void sweep_row(const Destination<layout>& out, GroupRange range, const RunState& run,
               const Byte* row) {
  sweep<stretches, Lanes, paced_by, order>(out, range, [&]<class F>(F, ptrdiff_t n) {
    return stored<Kernel>(Kernel::template values<F>(row + n * run.stride, run));
  });
}

// A run of consecutive texels along one row, `row` at the first, copied one to an element. The
// pixel-major store is quickest with values that come spread for it, but their load reads further
// than the run's last group, which therefore goes alone.
template <Layout layout>
void copy_row(const Destination<layout>& out, GroupRange range, const RunState& run,
              const Byte* row) {
  if (range.first >= range.end) return;
  if constexpr (layout == Layout::pixel_major) {
    const size_t last = range.end - 1;
    sweep_row<SpreadUnitStepKernel>(out, {range.first, last}, run, row);
    out.store(last, AlignedUnitStepKernel<1>::values<Float4>(row + 4 * (last - range.first), run));
  } else {
    sweep_row<AlignedUnitStepKernel<1>>(out, range, run, row);
  }
}

// The two rows of a run, each at the left texel of the run's first element.
struct RowPair {
  const Byte *first, *second;  // equal if one row serves; null for a row of zeros outside the image
  float weight;
};

// At least one of the rows is inside the image: a row walk whose rows are both outside writes its
// zeros itself, over groups of its own choosing.
template <class Kernel, AddressMode mode, size_t stretches = 1, class Lanes = Wide,
          size_t paced_by = 0, Order order = Order::forwards, Layout layout>
void blend_rows(const Destination<layout>& out, GroupRange range, const RunState& run,
                const RowPair rows) {
  if (rows.first == rows.second) {
    return sweep_row<Kernel, stretches, Lanes, paced_by, order>(out, range, run, rows.first);
  }
  if (mode == clamp && !rows.second) {
    // Toward a row of zeros: a product, then a difference. The blend toward 0.0 has the same bits
    // only when rounding to nearest.
    return sweep<stretches, Lanes, paced_by, order>(out, range, [&]<class F>(F, ptrdiff_t n) {
      const F first = Kernel::template values<F>(rows.first + n * run.stride, run);
      return stored<Kernel>(first - splat<F>(rows.weight) * first);
    });
  }

  sweep<stretches, Lanes, paced_by, order>(out, range, [&]<class F>(F, ptrdiff_t n) {
    const auto row = [&](const Byte* texels) {
      if (mode == clamp && !texels) return F{};
      return Kernel::template values<F>(texels + n * run.stride, run);
    };
    return stored<Kernel>(lerp(row(rows.first), row(rows.second), splat<F>(rows.weight)));
  });
}

// Whether the long runs of some paths go out of line, in a function of their own: in the
// transposed reads of the AVX build, where a run's loop stores four channels. In line, the reads of
// some samplers kept the channels' pointers on the stack and loaded them again at every step (see
// `walk_diagonal_interior` and `read_exact_row`). A run is long from `long_run` groups on.
template <Layout layout>
constexpr bool long_runs_apart = groups_handed_on > 0 && layout == Layout::transposed;

constexpr size_t long_run = 32;

// Whether a run over `range` goes out of line.
template <Layout layout>
bool runs_apart(GroupRange range) {
  return long_runs_apart<layout> && range.end - range.first >= long_run;
}

// `blend_rows`, out of line: one copy for each kernel, mode and layout. Its arguments come by
// reference and are copied here (see `walk_interior_apart`).
template <class Kernel, AddressMode mode, Layout layout>
[[gnu::noinline, gnu::flatten]] void blend_rows_apart(const Destination<layout>& out,
                                                      GroupRange range, const RunState& run,
                                                      const RowPair& rows) {
  const Destination<layout> own_out = out;
  const RunState own_run = run;
  const RowPair own_rows = rows;
  blend_rows<Kernel, mode>(own_out, range, own_run, own_rows);
}

}  // namespace
}  // namespace pelmo
