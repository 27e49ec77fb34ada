// The walks: lines that move by whole texels on both axes. Between the edges of the image a kernel
// steps a pointer and uses one pair of weights for all elements. The groups at the edges go to the
// four-wide read, which takes each weight from a rounded coordinate and so can differ from a kernel
// in the last bits. Which of the two gets a group is therefore part of the result.
#pragma once

#include <type_traits>

#include "array/axis_walk.h"
#include "array/cache_sets.h"
#include "array/group_loop.h"
#include "array/interior_run.h"
#include "array/line.h"
#include "array/row_kernels.h"
#include "frame/read_linear.h"

namespace pelmo {
namespace {

// The four-wide read of group `g`: what every path of an exact walk gives, to the last bit.
template <SamplerIndex sampler>
Float4 read_four_wide_group(const ImageDescriptor& image, const Line& line, size_t g) {
  const Group group = line.points(element_numbers(image, line, g));
  return read_end_group<sampler>(image, group.x, group.y);
}

template <SamplerIndex sampler, Layout layout>
void read_four_wide(const ImageDescriptor& image, const Line& line, const Destination<layout>& out,
                    GroupRange range) {
  for (size_t g = range.first; g < range.end; ++g) {
    out.store(g, read_four_wide_group<sampler>(image, line, g));
  }
}

// Groups beyond an end of the row: zeros, or the edge value fill, read at their first element.
template <SamplerIndex sampler, Layout layout>
void fill_region(const ImageDescriptor& image, const Line& line, const Destination<layout>& out,
                 GroupRange range) {
  if (range.first >= range.end) return;
  if constexpr (sampler.address_mode == clamp_edge) {
    fill(out, range, read_linear<Shape::image_2d, sampler>(image, line.point(4 * range.first)));
  } else {
    zero_fill(out, range);
  }
}

// The rows that the elements of a group blend, after the address mode has had its say.
template <AddressMode mode>
RowPair rows_at(const ImageDescriptor& image, const AxisWalk& x, const AxisWalk& y, size_t group) {
  const auto row = [&](int64_t j) -> const Byte* {
    const int64_t nearest = max<int64_t>(min(j, y.extent - 1), 0);
    if (mode == clamp && nearest != j) return nullptr;
    return image.data + texel_offset(image, ptrdiff_t(x.index(group)), ptrdiff_t(nearest));
  };
  return {row(y.index(group)), row(y.index(group) + y.reach), y.weight};
}

// Where the sliding window kernel stops, given the groups that lie wholly inside the row. It works
// in pairs of groups, which is why their number matters.
template <int direction, AddressMode mode, Layout layout>
size_t sliding_window_end(const AxisWalk& x, const AxisWalk& y, GroupRange inside) {
  const bool whole_pairs = (inside.end - inside.first) % 2 == 0;
  if constexpr (layout == Layout::pixel_major) {
    // Going left under clamp to edge, it leaves an unpaired group that reaches column 0.
    const bool stops_early =
        direction < 0 && mode == clamp_edge && !whole_pairs && x.index(inside.end - 1) == 3;
    return inside.end - stops_early;
  } else {
    // It also takes a group that lacks only its last texel, unless the second row is all zeros.
    const bool lacks_one_texel = direction > 0 ? x.index(inside.end) + 4 == x.extent
                                               : x.index(inside.end) == 2 && whole_pairs;
    const bool second_row_outside = mode == clamp && y.start + y.reach >= y.extent;
    return inside.end + (inside.end < x.groups && lacks_one_texel && !second_row_outside);
  }
}

// The interior run of a row walk. Returns the first group that it did not store.
//
// Under clamp to border a long run goes out of line where `long_runs_apart` holds: in line its
// loop reloaded the channel pointers at every step, and linear rows of 128 and 512 elements by 2,
// 3 and -2 texels from texel centres took 0.74 to 0.91 of the time out of line, and off the centres
// 0.94 to 1.02. Under clamp to edge the loop kept them in registers; out of line, rows by one and
// two texels took 1.1 to 1.3 times as long, though rows by three off the centres took 0.8 of the
// time.
template <int direction, AddressMode mode, Layout layout>
size_t walk_row_interior(const ImageDescriptor& image, const AxisWalk& x, const AxisWalk& y,
                         const Destination<layout>& out, GroupRange inside) {
  if constexpr (mode == clamp) {
    // With its one row outside the image the run is zeros, and they go on past the interior to a
    // group that only just leaves the row: its last texel at the width, or, going left, its last
    // element at column -1 or -2. The four-wide read would blend zeros there, and their sign can
    // differ.
    const RowPair rows = rows_at<mode>(image, x, y, inside.first);
    if (!rows.first && !rows.second) {
      const int64_t next = x.index(inside.end), span = 3 * x.step;
      const bool reached = direction > 0 ? next + span + x.reach <= x.extent : next + span >= -2;
      const size_t end = inside.end + (inside.end < x.groups && reached);
      zero_fill(out, {inside.first, end});
      return end;
    }
  }

  const RunState run = run_state(image, ptrdiff_t(x.step), x.weight);
  const auto run_kernel = [&]<class Kernel>(Kernel, GroupRange range) {
    const RowPair rows = rows_at<mode>(image, x, y, range.first);
    if (mode == clamp && runs_apart<layout>(range)) {
      blend_rows_apart<Kernel, mode>(out, range, run, rows);
      return range.end;
    }
    blend_rows<Kernel, mode>(out, range, run, rows);
    return range.end;
  };

  // Going right, the pixel-major layout takes its texels paired.
  using UnitStep = std::conditional_t<(layout == Layout::pixel_major && direction > 0),
                                      PairedUnitStepKernel, AlignedUnitStepKernel<direction>>;
  const int64_t speed = direction * x.step;
  if (x.reach == 0) {
    if (speed == 1) return run_kernel(UnitStep{}, inside);
    if (speed == 2) return run_kernel(AlignedStepTwoKernel<direction>{}, inside);
    return run_kernel(StridedByteKernel<>{}, inside);
  }
  if (speed == 2) return run_kernel(SplitStepTwoKernel<direction>{}, inside);
  if (speed > 2) return run_kernel(StridedPairKernel{}, inside);

  const size_t end = sliding_window_end<direction, mode, layout>(x, y, inside);
  run_kernel(SlidingWindowKernel<direction, UnitStep>{}, {inside.first, min(end, inside.end)});
  if constexpr (layout == Layout::transposed) {  // the only layout that goes past the interior
    if (end > inside.end) run_kernel(SlidingWindowEndKernel<direction, mode>{}, {inside.end, end});
  }
  return end;
}

// Leading region, straddle group, interior run, straddle group, trailing region.
template <SamplerIndex sampler, Layout layout>
void row_walk(const ImageDescriptor& image, const Line& line, const AxisWalk& x, const AxisWalk& y,
              const Destination<layout>& out) {
  constexpr AddressMode mode = sampler.address_mode;
  const size_t leading = x.wholly_before();
  const GroupRange inside = {x.first_element_before(), x.last_element_not_beyond()};

  fill_region<sampler>(image, line, out, {0, leading});
  read_four_wide<sampler>(image, line, out, {leading, inside.first});

  size_t end = inside.first;
  if (inside.first < inside.end) {
    end = x.step > 0 ? walk_row_interior<1, mode>(image, x, y, out, inside)
                     : walk_row_interior<-1, mode>(image, x, y, out, inside);
  }

  const size_t trailing = end + (end < x.not_wholly_beyond());
  read_four_wide<sampler>(image, line, out, {end, trailing});
  fill_region<sampler>(image, line, out, {trailing, x.groups});
}

// Whether a walk down a column in one cache set takes its groups from the last. Where it blends two
// rows an element, each row once, it reads twice as many lines of the image as it has elements,
// more than the caches keep of those sets, and each call finds the lines that it needs first
// evicted by those that it needed last. The calls of a walk down the rows usually step one column
// along, onto the same rows: going one way on even columns and the other on odd ones, each starts
// where the one before ended. On a Zen 5 core, linear walks down by two rows off the centres, 512
// elements on pitches of 2048 to 8192, then took 0.77 to 0.92 of the time, and 0.97 to 1.06 times
// OpenCV's rather than 1.16 to 1.26 on pitches of 4096 and 8192. Transposes, whose elements share
// their rows, and walks from the centres, which read one row an element, gained nothing, and keep
// to the order of the elements.
inline bool sweeps_backwards(const AxisWalk& x, const AxisWalk& y) {
  return y.reach != 0 && (y.step >= 2 || y.step <= -2) && (x.start & 1) != 0;
}

// The arguments that `pace_column` passes on.
template <size_t groups>
constexpr std::integral_constant<size_t, groups> pace{};

template <Order order>
constexpr std::integral_constant<Order, order> going{};

// How far a walk down a column paces its loads (see `sweep`), and in which order: where it keeps to
// one cache set, by two or four groups as the core wants, and where it keeps to two with a texel an
// element, by three if the core wants it paced. With two texels an element on two sets, pacing
// made the wide build slower.
// `run(pace<N>, going<order>)` runs the walk paced by N, in that order.
template <class Run>
void pace_column(const AxisWalk& x, const AxisWalk& y, ptrdiff_t stride, Run run) {
  const bool one_texel = x.reach == 0 && y.reach == 0;
  if (in_one_cache_set(double(stride), 4)) {
    const auto paced = [&](auto order) {
      return paces_one_set_columns_deeply() ? run(pace<4>, order) : run(pace<2>, order);
    };
    return sweeps_backwards(x, y) ? paced(going<Order::backwards>) : paced(going<Order::forwards>);
  }
  if (one_texel && in_one_cache_set(2 * double(stride), 4) && paces_two_set_columns()) {
    return run(pace<3>, going<Order::forwards>);
  }
  run(pace<0>, going<Order::forwards>);
}

// With a pitch that is a power of two, neighbouring rows compete for the same few cache sets. Four
// stretches of a line that crosses rows, far apart, take turns so that their loads can overlap. A
// walk down a column is worse off: all its texels fall in one or two sets, and a line must stay
// there until both the rows that it serves are blended. It goes one group at a time, paced, so that
// few lines are in flight at once.
template <Layout layout>
void walk_interior(const ImageDescriptor& image, const AxisWalk& x, const AxisWalk& y,
                   const Destination<layout>& out, GroupRange inside) {
  const ptrdiff_t stride = texel_offset(image, ptrdiff_t(x.step), ptrdiff_t(y.step));
  const RunState run = run_state(image, stride, x.weight);
  const RowPair rows = rows_at<clamp_none>(image, x, y, inside.first);
  const auto run_kernel = [&]<class Kernel>(Kernel) {
    if (x.step == 0) {
      return pace_column(x, y, stride, [&](auto paced_by, auto order) {
        blend_rows<Kernel, clamp_none, 1, Float4, paced_by, order>(out, inside, run, rows);
      });
    }
    // Along one row the texels lie in few lines, which stay cached, and one stretch goes: rows by
    // three texels from the centres, 512 elements normalized, took 0.78 to 0.82 of the time of
    // four (Zen 5).
    if (y.step == 0) return blend_rows<Kernel, clamp_none>(out, inside, run, rows);
    // Up to 32 groups, four stretches of four lanes take turns, where wide ones would go in turn:
    // 48 elements took 0.9 of the time.
    if (inside.end - inside.first < 32) {
      return blend_rows<Kernel, clamp_none, 4, Float4>(out, inside, run, rows);
    }
    blend_rows<Kernel, clamp_none, 4>(out, inside, run, rows);
  };
  x.reach == 0 ? run_kernel(StridedByteKernel<>{}) : run_kernel(StridedPairKernel{});
}

// The same, out of line: one copy for every sampler of a layout. Its arguments come by reference
// and are copied here. Passed by value, the two walks were copied by a string move on every call:
// in the AVX build, nearest rows by two texels of 128 elements took 1.25 times the SSE4.1 build's
// time transposed, and without the move 0.86. By reference and not copied, normalized downscales
// by two took up to 1.14 times that build's time, and with the copies 1.04 (medians of eight
// processes, on a Zen 3 core).
template <Layout layout>
[[gnu::noinline, gnu::flatten]] void walk_interior_apart(const ImageDescriptor& image,
                                                         const AxisWalk& x, const AxisWalk& y,
                                                         const Destination<layout>& out,
                                                         GroupRange inside) {
  const AxisWalk own_x = x, own_y = y;
  const Destination<layout> own_out = out;
  walk_interior(image, own_x, own_y, own_out, inside);
}

// A long walk across columns goes out of line where `long_runs_apart` holds. Nearest downscales
// by two along rows of 512 elements then took 0.72 to 0.94 of the time, and in normalized
// coordinates 1.01 times as long as in texels rather than 1.27. Other walks stay in line. Out of
// line, diagonal walks of 4 to 64 elements took 1.03 to 1.3 times as long, short walks in the SSE
// builds, which hand none on, up to 1.2 times, and the downscales pixel-major in the AVX build 1.07
// to 1.09 times.
template <Layout layout>
void walk_diagonal_interior(const ImageDescriptor& image, const AxisWalk& x, const AxisWalk& y,
                            const Destination<layout>& out, GroupRange inside) {
  if (x.step != 0 && runs_apart<layout>(inside)) {
    return walk_interior_apart(image, x, y, out, inside);
  }
  walk_interior(image, x, y, out, inside);
}

// The interior run lies between groups that go to the four-wide read. Under clamp to border, the
// groups that lie wholly outside are zeros instead.
template <SamplerIndex sampler, Layout layout>
void diagonal_walk(const ImageDescriptor& image, const Line& line, const AxisWalk& x,
                   const AxisWalk& y, const Destination<layout>& out) {
  GroupRange inside = {max(x.first_element_before(), y.first_element_before()),
                       min(x.last_element_not_beyond(), y.last_element_not_beyond())};
  inside.end = max(inside.first, inside.end);

  GroupRange sampled = {0, x.groups};
  if constexpr (sampler.address_mode == clamp) {
    sampled = {max(x.wholly_before(), y.wholly_before()),
               max(inside.end, max(x.not_wholly_beyond(), y.not_wholly_beyond()))};
    if (x.step < 0) sampled.end = min(sampled.end, inside.end + 1);
  }

  zero_fill(out, {0, sampled.first});
  read_four_wide<sampler>(image, line, out, {sampled.first, inside.first});
  if (inside.first < inside.end) walk_diagonal_interior(image, x, y, out, inside);
  read_four_wide<sampler>(image, line, out, {inside.end, sampled.end});
  zero_fill(out, {sampled.end, x.groups});
}

}  // namespace
}  // namespace pelmo
