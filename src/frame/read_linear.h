// Single-pixel reads with the linear filter, along one, two or three axes.
#pragma once

#include "frame/addressing.h"
#include "frame/blending.h"
#include "frame/fetching.h"
#include "frame/interior.h"
#include "frame/read_nearest.h"
#include "frame/texels.h"

namespace pelmo {
namespace {

// The fast path for an interior point. Its two or four rows are blended side by side: lane n takes
// the lower row if bit 0 of n is set, and the farther slice if bit 1 is.
template <Shape shape>
Float4 blend_interior(const ImageDescriptor& image, Int4 first, Float4 weight) {
  constexpr int axes = axis_count<shape>;
  const Scalars index(first);
  const uint32_t slice = shape == Shape::image_2d ? 0 : index[2];
  const Byte* texel = image.data + gather_offset(image, index[0], index[1], slice);
  const TexelPairs rows = gather_pairs<Float4, 1 << (axes - 1)>(
      [&](int n) { return texel + gather_offset(image, 0, n & 1, n >> 1); });

  Float4 v =
      raw_x_blend(rows, broadcast<0>(weight), broadcast<0>(read_constants(image).unorm_scale));
  v = lerp(shuffle<0, 0, 2, 2>(v), shuffle<1, 1, 3, 3>(v), broadcast<1>(weight));
  if constexpr (axes == 3) v = lerp(v, broadcast<2>(v), broadcast<2>(weight));
  return broadcast<0>(v);
}

// The pair of every axis. In the lanes that the shape does not filter, `first` names the row and
// the layer that hold all the texels.
template <Shape shape, SamplerIndex sampler>
LinearPair locate(const ImageDescriptor& image, Float4 coord) {
  LinearPair pair =
      linear_pair<sampler.address_mode>(axis_coord<sampler>(coord, image.size), image.max_index);
  if constexpr (shape == Shape::image_1d) {
    pair.first = blend_lane<1>(pair.first, max(pair.first, Int4{}));
  }
  if constexpr (shape == Shape::array_1d) pair.first = with_lane<1>(pair.first, 0);
  if constexpr (is_array<shape>) pair.first = with_layer(image, pair.first, coord);
  return pair;
}

// Where a path applies the scale. The other factor is 1.
struct Scaling {
  float of_texels, of_rows;
};

// The value along `axis` and the axes below it. A texel, row or slice outside the image is 0.0 as a
// whole: nothing in it is loaded or blended. With no address mode nothing is outside: a 1D image
// may be described with row −1 and a row pitch of 0, and that row is then row 0.
// `offset` leads to the texel whose indices along the axes above `axis` are chosen.
template <Shape shape, AddressMode mode, int axis = axis_count<shape> - 1>
Float4 blend_axes(const ImageDescriptor& image, const LinearPair& pair, Scaling scaling,
                  ptrdiff_t offset) {
  if constexpr (axis < 0) {
    return splat<Float4>(float(image.data[offset]) * scaling.of_texels);
  } else {
    const LinearPair along = {broadcast<axis>(pair.first), broadcast<axis>(pair.second),
                              broadcast<axis>(pair.weight)};
    const Float4 value = equal_pair_skip(along, [&](Int4 i) {
      const bool outside = mode != clamp_none && any(i);
      if (outside) return Float4{};
      return blend_axes<shape, mode, axis - 1>(image, pair, scaling,
                                               offset + axis_offset<axis>(image, i[0]));
    });
    return axis == 0 ? value * scaling.of_rows : value;
  }
}

template <Shape shape, SamplerIndex sampler>
Float4 blend_anywhere(const ImageDescriptor& image, Float4 coord) {
  constexpr AddressMode mode = sampler.address_mode;
  const LinearPair pair = locate<shape, sampler>(image, coord);

  // A 1D read never blends two outside texels, so a NaN coordinate gives 0.0 here, not NaN.
  if (axis_count<shape> == 1 && pair.first[0] < 0 && pair.second[0] < 0) return Float4{};

  // The border path and the wrap path scale each texel; the fast path scales after the x blend.
  const bool border_path = mode == clamp && outside_on_any_axis<shape>(pair.first | pair.second);
  const bool wrap_path = mode == clamp_repeat && pair.first[0] > pair.second[0];
  const float scale = read_constants(image).unorm_scale[0];
  const Scaling scaling = border_path || wrap_path ? Scaling{scale, 1} : Scaling{1, scale};
  // The row and the layer that hold all the texels, where the shape does not filter.
  ptrdiff_t offset = 0;
  if constexpr (axis_count<shape> == 1) offset += axis_offset<1>(image, pair.first[1]);
  if constexpr (is_array<shape>) offset += axis_offset<2>(image, pair.first[2]);
  return blend_axes<shape, mode>(image, pair, scaling, offset);
}

template <Shape shape, SamplerIndex sampler>
Float4 read_linear(const ImageDescriptor& image, Float4 coord) {
  if constexpr (axis_count<shape> != 1) {
    const InteriorAxis axes = interior_axis<sampler>(coord, image.size, to_float(image.max_index));
    if (!outside_on_any_axis<shape>(~axes.inside_off_centre())) [[likely]] {
      Int4 first = axes.first;
      if constexpr (is_array<shape>) first = with_layer(image, first, coord);
      return blend_interior<shape>(image, first, axes.weight);
    }
  }
  return blend_anywhere<shape, sampler>(image, coord);
}

// A float pixel at float coordinates, with whichever filter the sampler names.
template <Shape shape, SamplerIndex sampler>
Float4 read_sampled(const ImageDescriptor& image, Float4 coord) {
  if constexpr (sampler.filter_mode == FilterMode::linear) {
    return read_linear<shape, sampler>(image, coord);
  } else {
    return read_nearest<Float4, shape, sampler>(image, coord);
  }
}

}  // namespace
}  // namespace pelmo
