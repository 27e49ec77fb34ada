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

// Holds the loads of each group back until the values of the group `paced_by` before it are known.
// Every `delay()` is 0, but it is known only then; `after` takes the values of each group in turn.
template <size_t paced_by>
class Pacing {
 public:
  ptrdiff_t delay() const { return held_back_[paced_by - 1]; }

  void after(Float4 values) {
    for (size_t k = paced_by - 1; k > 0; --k) held_back_[k] = held_back_[k - 1];
    held_back_[0] = zero_once_known(values);
  }

 private:
  ptrdiff_t held_back_[paced_by] = {};  // held_back_[k] waits for the group k + 1 back
};

// The order in which a sweep takes the groups of a range. Going backwards, it takes them one at a
// time, from the last.
enum class Order { forwards, backwards };

// Stores the groups of `range`. `values_from(F{}, n)` gives the values from element n of the range
// on, as many as fill F. The range is cut into `stretches` of equal length, which take turns, each
// `Lanes` at a time.
//
// `paced_by` says how the loads go: 0 lets all go at once, and 2 makes the loads of each group wait
// for the values of the group two before it, so that at most eight elements' texels are on their
// way. Where the texels of a line fall in one or two cache sets of eight lines each, loads that all
// go at once evict each other's lines before they are used. Paced by two, a column of bytes on a
// pitch of 4096 took 0.55 of the time; paced by three on a pitch of 2048, 0.6.
template <size_t stretches = 1, class Lanes = Wide, size_t paced_by = 0,
          Order order = Order::forwards, Layout layout, class ValuesFrom>
void sweep(const Destination<layout> out, GroupRange range, ValuesFrom values_from) {
  if (range.first >= range.end) return;
  Pacing<paced_by + (paced_by == 0)> pacing;
  const auto store_at = [&](auto lanes, size_t n) {
    if constexpr (paced_by == 0) {
      out.store(range.first + n, values_from(lanes, ptrdiff_t(4 * n)));
    } else {
      const auto values = values_from(lanes, ptrdiff_t(4 * n) + pacing.delay());
      pacing.after(values);
      out.store(range.first + n, values);
    }
  };
  constexpr size_t at_once = groups_in<Lanes>;
  const size_t groups = range.end - range.first;
  if constexpr (order == Order::backwards) {
    static_assert(stretches == 1 && at_once == 1);
    for (size_t n = groups; n-- > 0;) store_at(Lanes{}, n);
    return;
  }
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

// Transposed, the C library clears one channel after the other. In the AVX build a loop that
// stores a wide vector to each of the four channels, whose pointers some reads kept on the stack,
// made rows by three texels that leave the image under clamp to border take 1.5 times as long as in
// the SSE builds, whose compiler already called the library here, and with it 1.0 times (the median
// of eight processes on a Zen 3 core). Pixel-major, one stream of stores beat the library: where
// most of each line lies outside, rotations clamped to the border took 0.66 of the SSE4.1 build's
// time in the AVX build rather than 1.0.
template <Layout layout>
void zero_fill(const Destination<layout>& out, GroupRange range) {
  if constexpr (layout == Layout::transposed) {
    if (range.first < range.end) out.clear(range.first, range.end);
  } else {
    fill(out, range, Float4{});
  }
}

}  // namespace
}  // namespace pelmo
