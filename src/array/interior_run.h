// Running a kernel over consecutive groups, with the blend between its two rows. Both rows are
// blended in one sweep, and each group is stored once.
#pragma once

#include "array/group_loop.h"
#include "array/row_kernels.h"
#include "frame/layout.h"

namespace pelmo {
namespace {

// Stores `values_at(F{}, offset)` for every group, where `offset` is the distance in bytes from the
// texels of the range's first element and F is as wide as the groups that are left allow.
template <Layout layout, class ValuesAt>
void sweep(const Destination<layout> out, GroupRange range, ptrdiff_t stride, ValuesAt values_at) {
  size_t g = range.first;
  const auto offset = [&] { return ptrdiff_t(4 * (g - range.first)) * stride; };
  for (; g + groups_in<Wide> <= range.end; g += groups_in<Wide>) {
    out.store(g, values_at(Wide{}, offset()));
  }
  if (g < range.end) out.store(g, values_at(Float4{}, offset()));
}

template <class Kernel, Layout layout>
void sweep_row(const Destination<layout>& out, GroupRange range, const RunState run,
               const Byte* row) {
  sweep(out, range, run.stride, [&]<class F>(F, ptrdiff_t offset) {
    return Kernel::template values<F>(row + offset, run);
  });
}

// The two rows of a run, each at the left texel of the run's first element.
struct RowPair {
  const Byte *first, *second;  // equal if one row serves; null for a row of zeros outside the image
  float weight;
};

template <class Kernel, AddressMode mode, Layout layout>
void blend_rows(const Destination<layout>& out, GroupRange range, const RunState run,
                const RowPair rows) {
  if (mode == clamp && !rows.first && !rows.second) return zero_fill(out, range);
  if (rows.first == rows.second) return sweep_row<Kernel>(out, range, run, rows.first);

  sweep(out, range, run.stride, [&]<class F>(F, ptrdiff_t offset) {
    const auto row = [&](const Byte* texels) {
      return mode == clamp && !texels ? F{} : Kernel::template values<F>(texels + offset, run);
    };
    return lerp(row(rows.first), row(rows.second), splat<F>(rows.weight));
  });
}

}  // namespace
}  // namespace pelmo
