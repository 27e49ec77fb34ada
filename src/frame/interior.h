// The shortcut of every linear read. A point is interior if the texel at or before it and the next
// one both lie inside the image, on every axis. It then needs no clamp and no fix-up, and each pair
// of texels is one 2-byte load.
//
// A point on a texel centre pairs that texel with itself, and its weight is 0.0, or −0.0 when
// rounding down. Blending in the neighbour with that weight would change the sign of a zero result
// in that mode, so the blend takes the first texel twice instead (`centred`), and every bit is what
// the pair of one texel gives. The single-pixel and 3D reads keep to points off the centres.
#pragma once

#include "frame/addressing.h"
#include "frame/blending.h"
#include "frame/fetching.h"

namespace pelmo {
namespace {

template <class F>
struct InteriorAxis {
  IntOf<F> inside;  // whether the point is interior; if not, the rest means nothing
  IntOf<F> off_centre;
  IntOf<F> first;
  F weight;

  IntOf<F> inside_off_centre() const { return inside & off_centre; }
};

template <SamplerIndex sampler, class F>
InteriorAxis<F> interior_axis(F c, F size, F max_index) {
  constexpr AddressMode mode = sampler.address_mode;
  constexpr SamplerIndex unclamped = {mode == clamp_edge ? clamp_none : mode,
                                      sampler.normalized_coords};
  // The texel at or before u is its floor. Where that is in range, u is not negative and the floor
  // is its truncation, so no build needs a rounding instruction here. Truncating −0.0 gives +0.0
  // where the floor would keep the sign, but the weight comes out the same in every rounding mode.
  const F u = axis_coord<unclamped>(c, size) - 0.5f;
  const IntOf<F> first = truncate(u);
  const F texel = to_float(first);
  const IntOf<F> in_range = (u >= 0.0f) & (u < max_index);
  const IntOf<F> off_centre = texel != u;
  // With no address mode the caller vouches for the texels that a point off the centres needs.
  return {mode == clamp_none ? in_range | off_centre : in_range, off_centre, first, u - texel};
}

// The right texels of interior pairs, or the left ones where the weight is 0.0: the pair of a
// point on a centre is that texel twice.
template <class F>
F centred(F right, F left, F weight) {
  return select(weight == 0.0f, left, right);
}

// The x blend of interior pairs, with the texels scaled first.
template <class F>
F centred_blend(const TexelPairs<F>& pairs, F weight, F unorm_scale) {
  return scaled_blend({pairs.left, centred(pairs.right, pairs.left, weight)}, weight, unorm_scale);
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
    return centred_blend(pairs, in_each_group<F>(x_weight),
                         in_each_group<F>(read_constants(image).unorm_scale));
  });
  return lerp(upper, centred(lower, upper, y_weight), y_weight);
}

}  // namespace
}  // namespace pelmo
