// Single-pixel reads of one texel: by integer coordinates, or by the nearest filter.
#pragma once

#include <type_traits>

#include "frame/addressing.h"
#include "frame/blending.h"
#include "frame/texels.h"

namespace pelmo {
namespace {

// Whether an index is negative on any axis of the shape.
template <Shape shape>
bool outside_on_any_axis(Int4 index) {
  constexpr int axes = axis_count<shape>;
  return (sign_bits(index) & ((1 << axes) - 1)) != 0;
}

// One texel in all four lanes: scaled for a float pixel, the byte itself for an integer one.
template <class Pixel, Shape shape, AddressMode mode>
Pixel read_texel(const ImageDescriptor& image, Int4 index) {
  constexpr Pixel border_colour = {};
  if (mode == clamp && outside_on_any_axis<shape>(index)) return border_colour;

  const Int4 texel = Int4{} + image.data[texel_offset<shape>(image, index)];
  if constexpr (std::is_same_v<Pixel, Float4>) {
    return broadcast<0>(unorm_to_float(texel, read_constants(image).unorm_scale));
  } else {
    return Pixel(texel);
  }
}

template <class Pixel, Shape shape, SamplerIndex sampler>
Pixel read_nearest(const ImageDescriptor& image, Int4 coord) {
  constexpr AddressMode mode = sampler.address_mode;
  Int4 index = int_coord_index<mode>(coord, image.max_index);
  if constexpr (is_array<shape>) index = with_layer<mode>(image, index, coord);
  return read_texel<Pixel, shape, mode>(image, index);
}

template <class Pixel, Shape shape, SamplerIndex sampler>
Pixel read_nearest(const ImageDescriptor& image, Float4 coord) {
  constexpr AddressMode mode = sampler.address_mode;
  Int4 index = nearest_texel<sampler>(coord, image.size);
  if constexpr (is_array<shape>) index = with_layer(image, index, coord);
  return read_texel<Pixel, shape, mode>(image, index);
}

}  // namespace
}  // namespace pelmo
