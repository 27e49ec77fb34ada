// The two paths of an unnormalized linear read whose line cannot be walked in whole texels. Each
// element has its own weights, and its texels are scaled before they are blended.
#pragma once

#include "array/gathers.h"
#include "array/group_loop.h"
#include "array/line.h"
#include "frame/addressing.h"
#include "frame/fetching.h"

namespace pelmo {
namespace {

// Unlike the four-wide read, this has no paired-run load and skips no blend.
template <SamplerIndex sampler, Texels texels>
auto group_blender(const ImageDescriptor& image) {
  return [&image](const Group& group) {
    return bilinear_gather<texels>(image, linear_pairs<sampler, 0>(image, group.x),
                                   linear_pairs<sampler, 1>(image, group.y));
  };
}

// Under clamp to border a point that is not finite comes out as NaN in a group that is blended and
// as 0.0 in a zero group, so the bounds of the five stretches are part of the result.
template <SamplerIndex sampler, Layout layout>
void generic_group_path(const ImageDescriptor& image, const Line& line,
                        const Destination<layout>& out) {
  GroupCursor cursor(image, line);
  const BilinearGather<sampler, PairedRuns::taken> gather = {plane_of(image)};
  const GatherWidth width = gather_width<sampler>(image, line);
  const auto blend_inside = group_blender<sampler, Texels::inside>(image);

  if constexpr (sampler.address_mode == clamp_edge && baseline_build) {
    // Where a line leaves the image, the groups that are not interior come one after another. In
    // `SSE3`, rotations by 60 degrees with most of each line outside took 1.10 times OpenCV's time
    // with each such group blended after the gather had declined it; blended one after another,
    // rotations by 15 to 89 degrees with half or most of each line outside take 0.83 to 0.95 of
    // it, and 0.86 to 0.92 of the time before. The other builds, at 0.74 to 0.93 of OpenCV's time,
    // keep the plain loop: there, blending such groups one after another made their normalized
    // twins, which take the four-wide read, up to 1.25 times as slow as they.
    const auto beyond = [&](const Group& g) { return beyond_the_gather<sampler>(image, g); };
    do {
      gather_while(gather, width, cursor, out, negation(beyond), blend_inside);
      read_while(cursor, out, beyond, blend_inside);
    } while (!cursor.done());
  } else if constexpr (sampler.address_mode == clamp_edge) {
    gather_while(gather, width, cursor, out, always, blend_inside);
  } else {
    const auto blend_at_border = group_blender<sampler, Texels::tested>(image);
    const auto x = [&](const Group& group) { return linear_pairs<sampler, 0>(image, group.x); };
    const auto y = [&](const Group& group) { return linear_pairs<sampler, 1>(image, group.y); };
    const auto touching = [&](const Group& g) { return touches_border<clamp>(x(g), y(g)); };
    const auto outside = [&](const Group& g) { return wholly_outside<sampler>(image, g); };

    // A line that comes from outside the image skips to where it reaches it.
    if (outside(cursor.points()) && moves_one_way<sampler>(image, line)) {
      zero_groups_before_the_image<sampler>(image, line, cursor, out);
    }
    read_while(cursor, out, outside, zero_group);
    read_while(cursor, out, touching, blend_at_border);
    gather_while(gather, width, cursor, out, negation(touching), blend_inside);
    read_while(cursor, out, negation(outside), blend_at_border);
    zero_the_rest(cursor, out);
  }
}

// Every element lies between the same two rows of the image: lane 1 of `pair`. A NaN x is neither
// interior nor outside, so its group goes to the four-wide read.
template <SamplerIndex sampler, Layout layout>
void fixed_row_pair_path(const ImageDescriptor& image, const Line& line, const LinearPair& pair,
                         const Destination<layout>& out) {
  constexpr bool has_border = sampler.address_mode == clamp;
  const float half = read_constants(image).half_texel[0];
  const auto left_of_row = [&](const Group& g) { return g.x <= -half; };
  const auto right_of_row = [&](const Group& g) { return image.size[0] <= g.x - half; };

  const auto not_arrived = [&](const Group& g) {
    return has_border && all(line.step[0] >= 0 ? left_of_row(g) : right_of_row(g));
  };
  const auto interior = [&](const Group& g) {
    return all((half <= g.x) & (g.x - half <= float(image.max_index[0])));
  };
  const auto gone = [&](const Group& g) {
    return has_border && all(left_of_row(g) | right_of_row(g));
  };

  // An interior group has no texel outside, so the address mode makes no difference to it.
  constexpr SamplerIndex clamping = {clamp_edge, false, FilterMode::linear};
  const RowPairGather<sampler> gather = {plane_of(image), uint32_t(pair.first[1]),
                                         uint32_t(pair.second[1]), pair.weight[1]};
  GroupCursor cursor(image, line);

  read_while(cursor, out, not_arrived, zero_group);
  read_while(cursor, out, negation(interior), end_group_reader<sampler>(image));
  gather_while(gather, gather_width<sampler>(image, line), cursor, out, interior,
               group_blender<clamping, Texels::inside>(image));
  read_while(cursor, out, negation(gone), end_group_reader<sampler>(image));
  zero_the_rest(cursor, out);
}

}  // namespace
}  // namespace pelmo
