// The shortcut of every linear read. A point is interior if it lies off the texel centres, and the
// texel before it and the next one both lie inside the image, on every axis. It then needs no clamp
// and no fix-up, and each pair of texels is one 2-byte load.
//
// A point on a centre is not interior: its pair is that one texel. Blending in the neighbour with
// the weight 0.0 would change nothing but the sign of a zero texel under the downward rounding
// mode, where the weight is −0.0, but that is enough to change its bits.
#pragma once

#include "frame/addressing.h"
#include "frame/blending.h"
#include "frame/fetching.h"

namespace pelmo {
namespace {

template <class F>
struct InteriorAxis {
  IntOf<F> holds;  // whether the point is interior; if not, the other two mean nothing
  IntOf<F> first;
  F weight;
};

template <SamplerIndex sampler, class F>
InteriorAxis<F> interior_axis(F c, F size, F max_index) {
  constexpr AddressMode mode = sampler.address_mode;
  constexpr SamplerIndex unclamped = {mode == clamp_edge ? clamp_none : mode,
                                      sampler.normalized_coords};
  const auto [texel, weight, off_centre] = from_centre(axis_coord<unclamped>(c, size));

  const IntOf<F> in_range = (texel >= 0.0f) & (texel < max_index);
  // With no address mode the extent is unknown, and the caller vouches for the texels needed.
  return {mode == clamp_none ? off_centre : in_range & off_centre, truncate(texel), weight};
}

// The same for one axis of four pixels.
template <SamplerIndex sampler, int axis>
InteriorAxis<Float4> interior_axis(const ImageDescriptor& image, Float4 c) {
  return interior_axis<sampler>(c, broadcast<axis>(image.size),
                                broadcast<axis>(to_float(image.max_index)));
}

// Four interior pixels whose upper left texels lie at `texel(0)` to `texel(3)`, with the texels
// scaled first.
template <class Texel>
Float4 interior_gather(const ImageDescriptor& image, Texel texel, Float4 x_weight,
                       Float4 y_weight) {
  const auto [upper, lower] = two_groups([&]<class F>(F, int row) {
    const TexelPairs pairs =
        gather_pairs<F>([&](int n) { return texel(n % 4) + gather_offset(image, 0, row + n / 4); });
    return scaled_blend(pairs, in_each_group<F>(x_weight),
                        in_each_group<F>(read_constants(image).unorm_scale));
  });
  return lerp(upper, lower, y_weight);
}

}  // namespace
}  // namespace pelmo
