// Four pixels of a 3D image at once. No pixel's value depends on another's.
#pragma once

#include "frame/addressing.h"
#include "frame/blending.h"
#include "frame/fetching.h"
#include "frame/interior.h"
#include "frame/texels.h"

namespace pelmo {
namespace {

// Picks one texel index per axis, fetches the four bytes and scales them last, so both fetches
// share one conversion.
template <SamplerIndex sampler>
Float4 read4_3d_nearest(const ImageDescriptor& image, Float4 x, Float4 y, Float4 z) {
  const Int4 i = nearest_indices<sampler, 0>(image, x);
  const Int4 j = nearest_indices<sampler, 1>(image, y);
  const Int4 k = nearest_indices<sampler, 2>(image, z);

  // The OR merges the three axes, so one test covers all twelve indices, and a single lane that
  // trips it sends all four through the tested fetch. The address mode is a template argument:
  // under the other modes the test drops out at compile time.
  const Int4 texels = sampler.address_mode == clamp && any(i | j | k)
                          ? fetch_texels<Texels::tested>(image, i, j, k)
                          : fetch_texels<Texels::inside>(image, i, j, k);
  return unorm_to_float(texels, read_constants(image).unorm_scale);
}

// All eight corners are scaled and blended, equal pairs too: under clamp to border an infinite
// coordinate always gives NaN.
template <Texels texels>
Float4 trilinear_gather(const ImageDescriptor& image, const LinearPair& x, const LinearPair& y,
                        const LinearPair& z) {
  // Both slices use the same x and y pairs and differ only in z. With slice values 0.2 and 0.6 and
  // a z weight of 0.25, the result is 0.3.
  return lerp(bilinear_gather<texels>(image, x, y, z.first),
              bilinear_gather<texels>(image, x, y, z.second), z.weight);
}

// The path for any coordinates. It works out its pairs afresh from them, because the interior
// results of `read4_trilinear` hold only for points that passed its test.
template <SamplerIndex sampler>
Float4 read4_3d_by_pairs(const ImageDescriptor& image, Float4 x_coords, Float4 y_coords,
                         Float4 z_coords) {
  const LinearPair x = linear_pairs<sampler, 0>(image, x_coords);
  const LinearPair y = linear_pairs<sampler, 1>(image, y_coords);
  const LinearPair z = linear_pairs<sampler, 2>(image, z_coords);

  return touches_border<sampler.address_mode>(x, y, z)
             ? trilinear_gather<Texels::tested>(image, x, y, z)
             : trilinear_gather<Texels::inside>(image, x, y, z);
}

template <SamplerIndex sampler>
Float4 read4_trilinear(const ImageDescriptor& image, Float4 x_coords, Float4 y_coords,
                       Float4 z_coords) {
  const InteriorAxis x = interior_axis<sampler, 0>(image, x_coords);
  const InteriorAxis y = interior_axis<sampler, 1>(image, y_coords);
  const InteriorAxis z = interior_axis<sampler, 2>(image, z_coords);
  // One lane that fails on any axis sends all four to the full path. Points on a centre go there
  // too: their pair is one texel twice, while the code below always steps a whole slice to the
  // second.
  if (!all(x.inside_off_centre() & y.inside_off_centre() & z.inside_off_centre())) {
    return read4_3d_by_pairs<sampler>(image, x_coords, y_coords, z_coords);
  }

  // Addresses are worked out once, for the nearer slice. The farther slice reuses them, each moved
  // on by the same distance.
  const auto texel = texel_addresses(image, x.first, y.first, z.first);
  const auto slice = [&](size_t behind) {
    return interior_gather(
        image, [&](int n) { return texel(n) + behind; }, x.weight, y.weight);
  };
  // The cast makes the pitch widen to `size_t` with zero bits, not sign bits. The nearer slice
  // must come first, since the z weight counts towards the second.
  return lerp(slice(0), slice(uint32_t(image.slice_pitch)), z.weight);
}

template <SamplerIndex sampler>
Float4 read4_3d(const ImageDescriptor& image, Float4 x, Float4 y, Float4 z) {
  if constexpr (sampler.filter_mode == FilterMode::linear) {
    return read4_trilinear<sampler>(image, x, y, z);
  } else {
    return read4_3d_nearest<sampler>(image, x, y, z);
  }
}

}  // namespace
}  // namespace pelmo
