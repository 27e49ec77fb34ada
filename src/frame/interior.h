// The shortcut of every linear read. A point is interior if the texel at or before it and the next
// one both lie inside the image on every axis. It then needs no clamp and no fix-up, and each pair
// of texels is one 2-byte load. On a texel centre the neighbour gets weight 0 and changes nothing.
#pragma once

#include "frame/addressing.h"
#include "frame/blending.h"
#include "frame/fetching.h"

namespace pelmo {
namespace {

template <class F>
struct InteriorAxis {
  IntOf<F> holds;  // the other two mean nothing where this is false
  IntOf<F> first;
  F weight;
};

template <SamplerIndex sampler, class F>
InteriorAxis<F> interior_axis(F c, F size, F max_index) {
  constexpr AddressMode mode = sampler.address_mode;
  constexpr SamplerIndex unclamped = {mode == clamp_edge ? clamp_none : mode,
                                      sampler.normalized_coords};
  const auto [texel, weight, off_centre] = from_centre(axis_coord<unclamped>(c, size));

  // With no address mode the extent is unknown, and the caller vouches for the texels needed.
  return {mode == clamp_none ? off_centre : (texel >= 0.0f) & (texel < max_index), truncate(texel),
          weight};
}

// The same for one axis of several pixels.
template <SamplerIndex sampler, int axis, class F>
InteriorAxis<F> interior_axis(const ImageDescriptor& image, F c) {
  return interior_axis<sampler>(c, in_each_group<F>(broadcast<axis>(image.size)),
                                in_each_group<F>(broadcast<axis>(to_float(image.max_index))));
}

// Interior pixels whose upper left texels lie at `texel(n)`, with the texels scaled first.
template <class F, class Texel>
F interior_bilinear(Texel texel, size_t row_pitch, F x_weight, F y_weight, F scale) {
  const auto row = [&](size_t below) {
    return scaled_blend(gather_pairs<F>([&](int n) { return texel(n) + below; }), x_weight, scale);
  };
  return lerp(row(0), row(row_pitch), y_weight);
}

}  // namespace
}  // namespace pelmo
