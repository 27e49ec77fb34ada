// Whether the elements of a line move by whole texels along an axis as the reads compute them:
// each coordinate is origin + step × element number, rounded once or twice, and its texel index is
// what a walk would give.
#pragma once

#include <type_traits>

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

// The line in texels, if normalized coordinates scale to them exactly: on extents that are powers
// of two.
template <SamplerIndex sampler>
bool in_texels(const ImageDescriptor& image, const Line& line, Line& texels) {
  const Float4 scale = sampler.normalized_coords ? image.size : splat<Float4>(1);
  if (sampler.normalized_coords && (sign_bits(powers_of_two(scale)) & 3) != 3) return false;
  texels = {line.start, line.count, line.origin * scale, line.step * scale};
  return true;
}

enum class StepRounding { crosses_edges, none, within_texels };

// Where a coordinate that moves less than a texel along the whole line stays, as the reads compute
// it: the same at both ends, and so everywhere between. It goes into lane `axis` of `origin`. False
// if it is not the same.
template <SamplerIndex sampler, int axis>
bool stays_put(const ImageDescriptor& image, const Line& line, const Line& texels, Float4& origin) {
  const size_t last = line.last_element();
  if (!(magnitude(texels.step[axis]) * float(last) < 1)) return false;
  const Float4 size = broadcast<axis>(image.size);
  const auto coord = [&](size_t element) {
    return axis_coord<sampler>(broadcast<axis>(line.point(element)), size)[0];
  };
  const float at = coord(0);
  origin = with_lane<axis>(origin, at);
  return at == coord(last);
}

// Where a walk starts, on each axis, x in lane 0 and y in lane 1: the texel index below the
// origin less the filter's edge, as a whole float, and the origin's weight. `exact` if no
// coordinate of the line rounds.
struct WalkOrigin {
  Float4 below, weight;
  bool exact;
};

// The walk of a line none of whose coordinates rounds, told in float: most lines that make a walk
// are such. Let 2^e be the power of two at or below `bound`, which lies above every coordinate and
// every coordinate less `edge`; below 2^(e+1), every multiple of 2^(e-23) is a float. If the origin
// is one, so is each coordinate, the steps being whole, and each is a float. A sum rounded in any
// mode reaches a power of two if the exact sum does, so the bound holds. False where it cannot
// tell; the test in double then decides, and it finds what this finds wherever this holds. On a
// Zen 5 core, normalized linear rows by one to three texels and diagonals then took 0.93 to 0.94
// of the time at 16 elements, and 0.96 to 0.97 at 64. Lines that cross a power of two pay for
// both tests: walks down by two rows from y = 100.51, 16 elements long, 1.03 to 1.10 times as long.
template <bool linear>
bool exact_walk_origin(const Line& texels, Float4 origin, Float4 whole_step, WalkOrigin& walk) {
  const int64_t last = texels.last_number();
  const Float4 first_coord = origin + whole_step * float(texels.start);
  const Float4 last_coord = origin + whole_step * float(last);
  const Float4 bound = max(abs(origin), max(abs(first_coord), abs(last_coord))) + 0.5f;
  const Float4 power = Float4(keep_bits<0x7F800000>(IntOf<Float4>(bound)));
  const Float4 spacings = origin / power * 0x1p23f;
  // The last term asks what the test in double asks of an origin near 0.
  const Mask4 exact = (bound < 0x1p20f) & whole_numbers(spacings) &
                      ((abs(origin) >= 0x1p-4f) | (origin == 0.0f) | (whole_step == 0.0f));
  if ((sign_bits(exact) & 3) != 3) return false;
  const Float4 from_edge = origin - (linear ? 0.5f : 0.0f);
  walk.below = floor(from_edge);
  walk.weight = from_edge - walk.below;
  walk.exact = true;
  return true;
}

// Where the walk of a line starts, if it makes one. On each axis, the coordinate either stays where
// it is, and so does not round, or moves by a whole number of texels without rounding past a texel
// edge. The index changes where the coordinate less `edge` is a whole number: 0.5 for the linear
// filter, 0 for nearest. The walk's weight is the origin's, exact, from which `OwnWeights` finds
// each element's own. A float may not hold it where the origin lies within half a texel of 0, and a
// linear line then makes no walk. `origin` holds the coordinate of an axis that stays, and
// `whole_step` 0 there. Lines that `exact_walk_origin` cannot tell are told in double.
template <bool linear>
bool walk_origin(const Line& texels, Float4 origin, Float4 whole_step, WalkOrigin& walk) {
  if (exact_walk_origin<linear>(texels, origin, whole_step, walk)) return true;

  // From here on a test gives a bit for each axis, x in bit 0 and y in bit 1.
  const Double2 o = to_double(origin), s = to_double(whole_step);
  const int stays = pair_sign_bits(s == 0.0);
  const int64_t first = texels.start, last = texels.last_number();
  const Double2 start = o + s * double(first), end = o + s * double(last);
  const Double2 largest = max(abs(o), max(abs(start), abs(end)));
  // Sums in double are exact in every rounding mode while the origin's last bit is at least 2^-27
  // and the magnitudes stay below 2^26. NaN fails the first test.
  const int in_range = pair_sign_bits(largest < 0x1p22) &
                       (stays | pair_sign_bits(o == 0.0) | pair_sign_bits(abs(o) >= 0x1p-4));

  const auto in_float = [](Double2 v) { return to_double(to_single(v)) == v; };
  const auto exact = [&](Double2 v) { return pair_sign_bits(in_float(v)); };
  const double edge = linear ? 0.5 : 0;
  const Double2 from_edge = o - edge;
  const int none = stays | (exact(start) & exact(end) & exact(start - edge) & exact(end - edge) &
                            exact(from_edge));
  // Each coordinate takes at most two roundings, each less than an ulp of the largest magnitude;
  // so does the origin's. The fraction stays clear of both ends by more.
  const Double2 below = floor(from_edge), fraction = from_edge - below;
  const Double2 margin = (largest + 1) * 0x1p-21;
  const int within = pair_sign_bits(margin < fraction) & pair_sign_bits(fraction < 1.0 - margin);
  const Mask2 weighed = in_float(fraction);
  const int walkable = in_range & (none | within) & (linear ? pair_sign_bits(weighed) : 3);
  if (walkable != 3) return false;

  walk.below = to_single(below);
  walk.weight = select(as_mask4(weighed), to_single(fraction), splat<Float4>(__builtin_nanf("")));
  walk.exact = none == 3;
  return true;
}

// The walks along both axes of a line, if it makes them (see `walk_origin`), and the groups that
// lie wholly inside the image. How its coordinates round: `none` only if they round on neither
// axis, and `crosses_edges` where the line makes no walk or no group lies inside. Both axes go
// through the tests at once: one after the other, normalized diagonals by whole texels took 1.07
// times as long (Zen 5).
template <SamplerIndex sampler>
StepRounding walked_line(const ImageDescriptor& image, const Line& line, AxisWalk& x, AxisWalk& y,
                         GroupRange& inside) {
  constexpr bool linear = sampler.filter_mode == FilterMode::linear;
  Line texels;
  if (!in_texels<sampler>(image, line, texels) || !numbers_exact(line)) {
    return StepRounding::crosses_edges;
  }
  const Float4 step = texels.step;
  const Mask4 whole = (abs(step) <= 4.0f) & whole_numbers(step) & (step != 0.0f);
  const Float4 whole_step = keep_where(whole, step);
  Float4 origin = texels.origin;
  const int moving_less = sign_bits(~whole & (step != 0.0f));
  if ((moving_less & 1) && !stays_put<sampler, 0>(image, line, texels, origin)) {
    return StepRounding::crosses_edges;
  }
  if ((moving_less & 2) && !stays_put<sampler, 1>(image, line, texels, origin)) {
    return StepRounding::crosses_edges;
  }
  WalkOrigin start;
  if (!walk_origin<linear>(texels, origin, whole_step, start)) return StepRounding::crosses_edges;

  const Int4 steps = truncate(whole_step);
  const auto walk = [&](int axis) {
    const int64_t index = int64_t(start.below[axis]), by = steps[axis];
    return AxisWalk{.start = index + by * line.start,
                    .step = by,
                    .reach = linear && start.weight[axis] != 0,
                    .extent = image.max_index[axis] + 1,
                    .weight = start.weight[axis],
                    .groups = line.group_count()};
  };
  x = walk(0);
  y = walk(1);
  inside = {max(x.first_element_before(), y.first_element_before()),
            min(x.last_element_not_beyond(), y.last_element_not_beyond())};
  if (inside.first >= inside.end) return StepRounding::crosses_edges;
  return start.exact ? StepRounding::none : StepRounding::within_texels;
}

// Each element's own weight along a walk, as the four-wide read finds it, for one group or two at a
// time, from a given group on. An element's coordinate is origin + step × element number, rounded
// once, and that exact sum is also the origin's weight plus the element's texel edge (index + 0.5),
// so the two round alike. Less that edge, it gives the weight, which is exact. The edges are exact
// too: `walked_line` keeps every index below 2^22.
//
// A sweep in order moves its edges on by a group at a time; stretches that take turns find them
// from the element number, which made rows in order take 1.1 times as long (Zen 5).
class OwnWeights {
 public:
  OwnWeights(const ImageDescriptor& image, const AxisWalk& walk, size_t group)
      : origin_(splat<Wide>(walk.weight)), step_(float(walk.step)) {
    const Float4 lanes = to_float(read_constants(image).lane_ramp) * float(walk.step);
    edges_ = by_group<Wide>([&](int g) { return lanes + float(walk.index(group + g)) + 0.5f; });
  }

  // The weights from element n on, as many groups as F holds, in the first lanes. Called
  // `in_order`, it takes each next group in turn, from the first, and n has no say.
  template <class F, bool in_order>
  Wide from(ptrdiff_t n) {
    if constexpr (in_order) {
      const Wide weights = at(edges_);
      edges_ += splat<Wide>(float(4 * groups_in<F>) * step_);
      return weights;
    } else {
      return at(edges_ + splat<Wide>(float(n) * step_));
    }
  }

 private:
  Wide at(Wide edges) const { return (origin_ + edges) - edges; }

  Wide origin_, edges_;
  float step_;
};

// The own weight of element k of the line (counted as `AxisWalk::start` counts them), as
// `OwnWeights` finds it.
inline float own_weight(const AxisWalk& walk, int64_t k) {
  const float edge = float(walk.start + k * walk.step) + 0.5f;
  return (walk.weight + edge) - edge;
}

// The number of bits that `n` needs: 0 for 0.
constexpr int bit_width(uint32_t n) { return n == 0 ? 0 : 32 - __builtin_clz(n); }

// How many elements from element k on have element k's own weight on this axis, up to `limit`.
//
// The weight changes only where the coordinate passes a power of two. Below 2^23 the spacing of
// floats is at most 0.5, every texel edge lies on it, and the coordinate rounds as the origin's
// weight alone would round to that spacing: alike from one power of two to the next, in any
// rounding mode. The coordinate's whole part is the texel index, plus 1 where the origin's weight
// is at least 0.5, and it passes a power of two where that number's bit width changes. Within the
// run it is below 2^23 (see `OwnWeights`), and 32 bits hold the sums.
inline int64_t elements_of_one_weight(const AxisWalk& walk, int64_t k, int64_t limit) {
  if (walk.step == 0) return limit;
  const int64_t carry = walk.weight >= 0.5f;
  const auto whole_part = [&](int64_t j) {
    return uint32_t(walk.start + (k + j) * walk.step + carry);
  };
  if (bit_width(whole_part(0)) == bit_width(whole_part(limit - 1))) return limit;

  const auto speed = uint32_t(walk.speed());
  const float weight = own_weight(walk, k);
  int64_t count = 0;
  do {
    // On to the first element whose whole part has another bit width: past the next power of two
    // going up, or below the last going down.
    const uint32_t at = whole_part(count);
    const int width = bit_width(at);
    count += walk.step > 0 ? ((uint32_t{1} << width) - at + speed - 1) / speed
                           : (at - (width == 0 ? 0 : uint32_t{1} << (width - 1))) / speed + 1;
  } while (count < limit && own_weight(walk, k + count) == weight);
  return min(count, limit);
}

// The longest stretch of a run whose elements all have the own weights of its first: `length`
// elements from element `from` of the run on, and their weights.
struct SteadyWeights {
  int64_t from = 0, length = 0;
  Wide x, y;

  // Whether it holds the elements of as many groups as F holds from element n of the run on.
  template <class F>
  bool hold(ptrdiff_t n) const {
    return n >= from && n - from + 4 * ptrdiff_t(groups_in<F>) <= length;
  }
};

// The steady weights of the groups `run` of a walk. Where the walk stays on a row, `row_weight` is
// every element's y weight.
template <bool moves_along_y>
SteadyWeights steadiest_weights(const AxisWalk& x, const AxisWalk& y, GroupRange run,
                                float row_weight) {
  const int64_t first = 4 * int64_t(run.first), length = 4 * int64_t(run.end - run.first);
  SteadyWeights steady;
  for (int64_t at = 0; at < length;) {
    const int64_t limit = length - at;
    const int64_t count = min(elements_of_one_weight(x, first + at, limit),
                              moves_along_y ? elements_of_one_weight(y, first + at, limit) : limit);
    if (count > steady.length) steady.from = at, steady.length = count;
    at += count;
  }
  steady.x = splat<Wide>(own_weight(x, first + steady.from));
  steady.y = splat<Wide>(moves_along_y ? own_weight(y, first + steady.from) : row_weight);
  return steady;
}

// The values of as many groups of a walk as F holds, from element n of the run on, with these x
// weights in the kernel and y weights between the rows.
template <class Kernel, class F>
F blend_walk(const RowPair& rows, ptrdiff_t n, const RunState& run, const Wide& x_weight,
             const Wide& y_weight) {
  RunState own = run;
  own.x_weight = x_weight;
  const auto row = [&](const Byte* at) {
    return Kernel::template values<F>(at + n * run.stride, own);
  };
  const F upper = row(rows.first);
  return rows.first == rows.second ? upper : lerp(upper, row(rows.second), leading<F>(y_weight));
}

// Runs a kernel over the groups of a walk between the edges of the image, with each element's own
// weights: x in the kernel, and y between the rows where the walk moves along y. A row keeps the
// weight of its rows, which is every element's y weight. `stretches` and `order` as for `sweep`.
//
// Stretches that take turns find each group's weights from its element number, a dozen
// instructions a group of four lanes. There the steadiest stretch of the run takes its weights
// once. Normalized diagonals by one texel off the centres, 512 elements on pitches of 2048 to 8192,
// whose y weight changes where y passes 128, then took 0.93 of the time in the SSE builds. With
// eight lanes a vector they took 1.03 to 1.09 times as long, and there every group finds its own
// (Zen 5).
template <class Kernel, bool moves_along_y, size_t stretches = 1, size_t paced_by = 0,
          Order order = Order::forwards, Layout layout>
void sweep_with_own_weights(const ImageDescriptor& image, const Destination<layout>& out,
                            GroupRange inside, const RunState& run, const RowPair rows,
                            const AxisWalk& x, const AxisWalk& y) {
  OwnWeights x_weights(image, x, inside.first), y_weights(image, y, inside.first);
  constexpr bool in_order = stretches == 1 && order == Order::forwards;
  constexpr bool steadies = stretches > 1 && groups_in<Wide> == 1;
  const SteadyWeights steady =
      steadies ? steadiest_weights<moves_along_y>(x, y, inside, rows.weight) : SteadyWeights{};
  using Lanes = std::conditional_t<paced_by == 0, Wide, Float4>;
  sweep<stretches, Lanes, paced_by, order>(out, inside, [&]<class F>(F, ptrdiff_t n) {
    if constexpr (steadies) {
      if (steady.hold<F>(n)) return blend_walk<Kernel, F>(rows, n, run, steady.x, steady.y);
    }
    const Wide x_weight = x_weights.from<F, in_order>(n);
    const Wide y_weight = moves_along_y ? y_weights.from<F, in_order>(n) : splat<Wide>(rows.weight);
    return blend_walk<Kernel, F>(rows, n, run, x_weight, y_weight);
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
