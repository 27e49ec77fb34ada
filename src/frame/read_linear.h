// Single-pixel reads with the linear filter, along one, two or three axes.
#pragma once

#include "frame/addressing.h"
#include "frame/blending.h"
#include "frame/read_nearest.h"
#include "frame/texels.h"
#include "simd/bytes.h"

namespace pelmo {
namespace {

// The pair of every axis. In the lanes that the shape does not filter, `first` names the row and
// the layer that hold all the texels.
template <Shape shape, SamplerIndex sampler>
LinearPair locate(const ImageDescriptor& image, Float4 coord) {
  LinearPair pair =
      linear_pair<sampler.address_mode>(axis_coord<sampler>(coord, image.size), image.max_index);
  if constexpr (shape == Shape::image_1d) pair.first[1] = max(pair.first[1], 0);
  if constexpr (shape == Shape::array_1d) pair.first[1] = 0;
  if constexpr (is_array<shape>) pair.first[2] = layer_index(image, coord);
  return pair;
}

// Every texel is inside and no x pair wraps. The one, two or four rows are blended side by side:
// lane n takes the second row if bit 0 of n is set, and the second slice if bit 1 is. An equal
// pair blends a texel with itself, which is exact and cheaper than a branch.
template <Shape shape>
Float4 fast_path(const ImageDescriptor& image, const LinearPair& pair) {
  constexpr int axes = axis_count<shape>;
  const auto column = [&](int32_t i) {
    return to_float(gather<1 << (axes - 1)>([&](int n) {
      const Int4 index = {i, (n & 1 ? pair.second : pair.first)[1],
                          (n & 2 ? pair.second : pair.first)[2]};
      return image.data[texel_offset<shape>(image, index)];
    }));
  };
  const Float4 scale = broadcast<0>(read_constants(image).unorm_scale);

  Float4 v = raw_x_blend({column(pair.first[0]), column(pair.second[0])}, broadcast<0>(pair.weight),
                         scale);
  if constexpr (axes > 1) v = lerp(v, shuffle<1, 1, 3, 3>(v), broadcast<1>(pair.weight));
  if constexpr (axes > 2) v = lerp(v, broadcast<2>(v), broadcast<2>(pair.weight));
  return broadcast<0>(v);
}

// The border path and the wrap path: the value along `axis` and the axes below it, with each texel
// scaled first. A texel, row or slice outside the image is 0.0 as a whole and is not blended.
template <Shape shape, int axis = axis_count<shape> - 1>
Float4 scaled_path(const ImageDescriptor& image, const LinearPair& pair, Int4 index) {
  if constexpr (axis < 0) {
    return read_texel<Float4, shape, clamp_none>(image, index);
  } else {
    const LinearPair along = {broadcast<axis>(pair.first), broadcast<axis>(pair.second),
                              broadcast<axis>(pair.weight)};
    return equal_pair_skip(along, [&](Int4 i) {
      index[axis] = i[0];
      return any(i) ? Float4{} : scaled_path<shape, axis - 1>(image, pair, index);
    });
  }
}

template <Shape shape, SamplerIndex sampler>
Float4 read_linear(const ImageDescriptor& image, Float4 coord) {
  constexpr AddressMode mode = sampler.address_mode;
  const LinearPair pair = locate<shape, sampler>(image, coord);

  const bool at_border = mode == clamp && outside_on_any_axis<shape>(pair.first | pair.second);
  const bool x_wraps = mode == clamp_repeat && pair.first[0] > pair.second[0];
  if (!at_border && !x_wraps) return fast_path<shape>(image, pair);

  // A 1D read never blends two outside texels, so a NaN coordinate gives 0.0 here, not NaN.
  if (axis_count<shape> == 1 && pair.first[0] < 0 && pair.second[0] < 0) return Float4{};
  return scaled_path<shape>(image, pair, pair.first);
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
