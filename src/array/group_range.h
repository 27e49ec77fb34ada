// Storing a range of consecutive groups.
#pragma once

#include "frame/layout.h"
#include "simd/wide.h"

namespace pelmo {
namespace {

// The groups from `first` up to, but not including, `end`.
struct GroupRange {
  size_t first, end;
};

// `values_from(F{}, n)` gives the values from element n of the range on, as many as fill F.
template <Layout layout, class ValuesFrom>
void sweep(const Destination<layout> out, GroupRange range, ValuesFrom values_from) {
  size_t g = range.first;
  const auto element = [&] { return ptrdiff_t(4 * (g - range.first)); };
  for (; g + groups_in<Wide> <= range.end; g += groups_in<Wide>) {
    out.store(g, values_from(Wide{}, element()));
  }
  if (g < range.end) out.store(g, values_from(Float4{}, element()));
}

template <Layout layout>
void fill(const Destination<layout>& out, GroupRange range, Float4 value) {
  sweep(out, range, [=]<class F>(F, ptrdiff_t) { return in_each_group<F>(value); });
}

template <Layout layout>
void zero_fill(const Destination<layout>& out, GroupRange range) {
  fill(out, range, Float4{});
}

}  // namespace
}  // namespace pelmo
