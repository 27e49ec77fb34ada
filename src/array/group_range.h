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

// How a sweep lets its loads go. Paced, the loads of a group wait for the values of the group two
// before it, so that the texels of eight elements are on their way at most. Where the texels of a
// line all fall in one cache set of eight lines, loads that all go at once evict each other's lines
// before they are used; paced, a column of single bytes took 0.5 of the time.
enum class Pace { free, paced };

// `values_from(F{}, n)` gives the values from element n of the range on, as many as fill F. The
// range is cut into `stretches` of equal length, which take turns, each `Lanes` at a time.
template <size_t stretches = 1, class Lanes = Wide, Pace pace = Pace::free, Layout layout,
          class ValuesFrom>
void sweep(const Destination<layout> out, GroupRange range, ValuesFrom values_from) {
  if (range.first >= range.end) return;  // a zero fill would still call the C library
  // Always 0, but known only once the group two before this one, or the one before, is.
  ptrdiff_t held_back = 0, held_back_next = 0;
  const auto store_at = [&](auto lanes, size_t n) {
    const auto values = values_from(lanes, ptrdiff_t(4 * n) + held_back);
    if constexpr (pace == Pace::paced) {
      held_back = held_back_next;
      held_back_next = zero_once_known(values);
    }
    out.store(range.first + n, values);
  };
  constexpr size_t at_once = groups_in<Lanes>;
  const size_t groups = range.end - range.first;
  const size_t length = groups / (stretches * at_once) * at_once;
  for (size_t n = 0; n < length; n += at_once) {
    for (size_t stretch = 0; stretch < stretches; ++stretch) {
      store_at(Lanes{}, stretch * length + n);
    }
  }
  for (size_t n = stretches * length; n < groups; ++n) store_at(Float4{}, n);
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
