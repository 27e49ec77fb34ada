// Whether the elements of a line move by whole texels along an axis as the reads compute them:
// each coordinate is origin + step × element number, rounded once or twice, and its texel index is
// what a walk would give.
#pragma once

#include "array/axis_walk.h"
#include "array/group_range.h"
#include "array/interior_run.h"
#include "array/line.h"
#include "array/walks.h"
#include "frame/addressing.h"
#include "simd/rounding.h"
#include "simd/vector.h"

namespace pelmo {
namespace {

inline bool is_power_of_two(float v) {
  return v > 0 && v < 0x1p64f && (__builtin_bit_cast(uint32_t, v) & 0x7FFFFF) == 0;
}

// The line in texels, if normalized coordinates scale to them exactly: on extents that are powers
// of two.
template <SamplerIndex sampler>
bool in_texels(const ImageDescriptor& image, const Line& line, Line& texels) {
  const Float4 scale = sampler.normalized_coords ? image.size : splat<Float4>(1);
  if (sampler.normalized_coords && !(is_power_of_two(scale[0]) && is_power_of_two(scale[1]))) {
    return false;
  }
  texels = {line.start, line.count, line.origin * scale, line.step * scale};
  return true;
}

enum class StepRounding { crosses_edges, none, within_texels };

// How the coordinates along `axis` of a line in texels round, with a whole step. The index changes
// where the coordinate less `edge` is a whole number: 0.5 for the linear filter, 0 for nearest.
// Within texels, each coordinate rounds, but by too little to cross a whole number or land on one.
template <int axis>
StepRounding whole_step_rounding(const Line& texels, double edge) {
  const double origin = texels.origin[axis], step = texels.step[axis];
  const int64_t first = texels.start, last = texels.start + 4 * int64_t(texels.group_count()) - 1;
  const double start = origin + step * double(first), end = origin + step * double(last);
  const double largest = max(magnitude(origin), max(magnitude(start), magnitude(end)));
  if (!(largest < 0x1p22)) return StepRounding::crosses_edges;  // NaN too

  // Sums in double are exact in every rounding mode while the origin's last bit is at least 2^-27
  // and the magnitudes stay below 2^26.
  if (!(origin == 0 || magnitude(origin) >= 0x1p-4)) return StepRounding::crosses_edges;

  const auto exact = [](double v) { return double(float(v)) == v; };
  if (exact(start) && exact(end) && exact(start - edge) && exact(end - edge) &&
      exact(origin - edge)) {
    return StepRounding::none;
  }
  // Each coordinate takes at most two roundings, each less than an ulp of the largest magnitude;
  // so does the origin's. The fraction stays clear of both ends by more.
  const double from_edge = origin - edge, fraction = from_edge - floor(from_edge);
  const double margin = (largest + 1) * 0x1p-21;
  return margin < fraction && fraction < 1 - margin ? StepRounding::within_texels
                                                    : StepRounding::crosses_edges;
}

// How far `from_edge` lies beyond the whole number at or before it, if a float holds that exactly;
// NaN if not.
inline float exact_fraction(double from_edge) {
  const double fraction = from_edge - floor(from_edge);
  return double(float(fraction)) == fraction ? float(fraction) : __builtin_nanf("");
}

// The walk along `axis` of a line in texels, if the line makes one there: its coordinate stays
// where it is, or moves by a whole number of texels without rounding past a texel edge. How the
// coordinates round, or `crosses_edges` if the line makes no walk. A coordinate that stays where it
// is does not round. The walk's weight is the origin's, exact, from which `OwnWeights` finds each
// element's own. A float may not hold it where the origin lies within half a texel of 0, and a
// linear line then makes no walk.
template <SamplerIndex sampler, int axis>
StepRounding walked_axis(const ImageDescriptor& image, const Line& line, const Line& texels,
                         AxisWalk& walk) {
  constexpr bool linear = sampler.filter_mode == FilterMode::linear;
  const auto walk_from = [&](double from_edge, int64_t step, StepRounding rounding) {
    const int64_t first = int64_t(floor(from_edge));
    const float weight = exact_fraction(from_edge);
    if (linear && weight != weight) return StepRounding::crosses_edges;
    walk = {.start = first + step * line.start,
            .step = step,
            .reach = linear && from_edge != double(first),
            .extent = image.max_index[axis] + 1,
            .weight = weight,
            .groups = line.group_count()};
    return rounding;
  };

  const float step = texels.step[axis];
  const bool whole_step = magnitude(step) <= 4 && step == float(int32_t(step)) && step != 0;
  if (!whole_step) {
    // A coordinate that is the same at both ends is the same everywhere between. It can be only
    // where the whole line moves less than a texel. With no step, it is the origin's.
    float still = texels.origin[axis];
    if (step != 0) {
      const size_t last = 4 * line.group_count() - 1;
      if (!(magnitude(step) * float(last) < 1)) return StepRounding::crosses_edges;
      const Float4 size = broadcast<axis>(image.size);
      const auto coord = [&](size_t element) {
        return axis_coord<sampler>(broadcast<axis>(line.point(element)), size)[0];
      };
      still = coord(0);
      if (still != coord(last)) return StepRounding::crosses_edges;
    }
    if (!(magnitude(still) < 0x1p22f)) return StepRounding::crosses_edges;  // NaN too
    return walk_from(double(still) - (linear ? 0.5 : 0), 0, StepRounding::none);
  }

  const double edge = linear ? 0.5 : 0;
  const StepRounding rounding = whole_step_rounding<axis>(texels, edge);
  if (rounding == StepRounding::crosses_edges) return rounding;
  return walk_from(double(texels.origin[axis]) - edge, int64_t(step), rounding);
}

// The walks along both axes of a line, if it makes them, and the groups that lie wholly inside the
// image. How its coordinates round: `none` only if they round on neither axis, and `crosses_edges`
// where the line makes no walk or no group lies inside.
template <SamplerIndex sampler>
StepRounding walked_line(const ImageDescriptor& image, const Line& line, AxisWalk& x, AxisWalk& y,
                         GroupRange& inside) {
  Line texels;
  if (!in_texels<sampler>(image, line, texels) || !numbers_exact(line)) {
    return StepRounding::crosses_edges;
  }
  const StepRounding along_x = walked_axis<sampler, 0>(image, line, texels, x);
  if (along_x == StepRounding::crosses_edges) return along_x;
  const StepRounding along_y = walked_axis<sampler, 1>(image, line, texels, y);
  if (along_y == StepRounding::crosses_edges) return along_y;
  inside = {max(x.first_element_before(), y.first_element_before()),
            min(x.last_element_not_beyond(), y.last_element_not_beyond())};
  if (inside.first >= inside.end) return StepRounding::crosses_edges;
  return along_x == StepRounding::none && along_y == StepRounding::none
             ? StepRounding::none
             : StepRounding::within_texels;
}

// Each element's own weight along a walk, as the four-wide read finds it, for one group or two at a
// time and from a given group on, in order. An element's coordinate is origin + step × element
// number, rounded once, and that exact sum is also the origin's weight plus the element's texel
// edge (index + 0.5), so the two round alike. Less that edge, it gives the weight, which is exact.
class OwnWeights {
 public:
  OwnWeights(const ImageDescriptor& image, const AxisWalk& walk, size_t group)
      : origin_(splat<Wide>(walk.weight)), per_group_(splat<Wide>(4 * float(walk.step))) {
    const Float4 lanes = to_float(read_constants(image).lane_ramp) * float(walk.step);
    edges_ = by_group<Wide>([&](int g) { return lanes + float(walk.index(group + g)) + 0.5f; });
  }

  // The weights of the next groups, as many as F holds, in the first lanes.
  template <class F>
  Wide next() {
    const Wide weights = (origin_ + edges_) - edges_;
    edges_ += groups_in<F> == 1 ? per_group_ : per_group_ + per_group_;
    return weights;
  }

 private:
  Wide origin_, per_group_, edges_;
};

// Runs a kernel over the groups of a walk between the edges of the image, with each element's own
// weights: x in the kernel, and y between the rows where the walk moves along y. A row keeps the
// weight of its rows, which is every element's y weight.
template <class Kernel, bool moves_along_y, size_t paced_by = 0, Layout layout>
void sweep_with_own_weights(const ImageDescriptor& image, const Destination<layout>& out,
                            GroupRange inside, const RunState& run, const RowPair rows,
                            const AxisWalk& x, const AxisWalk& y) {
  OwnWeights x_weights(image, x, inside.first), y_weights(image, y, inside.first);
  using Lanes = std::conditional_t<paced_by == 0, Wide, Float4>;
  sweep<1, Lanes, paced_by>(out, inside, [&]<class F>(F, ptrdiff_t n) {
    RunState own = run;
    own.x_weight = x_weights.next<F>();
    const F y_weight = leading<F>(moves_along_y ? y_weights.next<F>() : splat<Wide>(rows.weight));
    const auto row = [&](const Byte* at) {
      return Kernel::template values<F>(at + n * run.stride, own);
    };
    const F upper = row(rows.first);
    return rows.first == rows.second ? upper : lerp(upper, row(rows.second), y_weight);
  });
}

// Runs `interior` over the groups of a walk between the edges of the image, `inside`, and gives
// the rest the four-wide read's values. Along a row, the groups wholly beyond an edge share one
// value, and are filled with it: under clamp to edge the blend down the rows of the edge texel
// with itself, which no x weight changes, and under clamp to border zeros, where the blend of zeros
// gives 0.0. Normalized linear rows by -2 texels of 512 elements, a third of each beyond the left
// edge, took 1.4 to 1.9 ns a pixel with every group read, and filled 0.55 to 0.8 (Zen 5).
template <SamplerIndex sampler, Layout layout, class Interior>
void read_around_interior(const ImageDescriptor& image, const Line& line, const AxisWalk& x,
                          const AxisWalk& y, const Destination<layout>& out, GroupRange inside,
                          Interior interior) {
  constexpr AddressMode mode = sampler.address_mode;
  size_t leading = 0, trailing = x.groups;
  if (mode != clamp_none && y.step == 0) {
    leading = min(x.wholly_before(), inside.first);
    trailing = max(x.not_wholly_beyond(), inside.end);
    const bool beyond = leading > 0 || trailing < x.groups;
    if (mode == clamp && beyond && !zeros_beyond_the_gather<sampler>(image, line)) {
      leading = 0;
      trailing = x.groups;
    }
  }

  const auto fill_beyond = [&](GroupRange range) {
    if (range.first >= range.end) return;
    if (mode == clamp) return zero_fill(out, range);
    fill(out, range, read_four_wide_group<sampler>(image, line, range.first));
  };
  fill_beyond({0, leading});
  read_four_wide<sampler>(image, line, out, {leading, inside.first});
  interior();
  read_four_wide<sampler>(image, line, out, {inside.end, trailing});
  fill_beyond({trailing, x.groups});
}

}  // namespace
}  // namespace pelmo
