// The per-axis rules that turn coordinates into texel indices and weights.
//
// Every rule works lane by lane. For a single pixel the lanes are its axes; for several pixels they
// are one axis of each pixel. Under clamp to border, a negative index means "outside the image".
#pragma once

#include "frame/texels.h"
#include "pelmo/image.h"
#include "pelmo/sampler.h"
#include "simd/rounding.h"
#include "simd/vector.h"
#include "simd/wide.h"

namespace pelmo {
namespace {

using enum AddressMode;

// The coordinate in texels. Clamp to edge and the repeat modes bring it into [0, size]; clamp to
// edge sends NaN to `size`.
template <SamplerIndex sampler, class F>
F axis_coord(F c, F size) {
  constexpr AddressMode mode = sampler.address_mode;
  if constexpr (!sampler.normalized_coords) {
    return mode == clamp_edge ? max(min(c, size), F{}) : c;
  } else if constexpr (mode == clamp_edge) {
    return size * max(min(c, splat<F>(1)), F{});
  } else if constexpr (mode == clamp_repeat) {
    return size * (c - floor(c));
  } else if constexpr (mode == clamp_mirrored_repeat) {
    const F r = rint(0.5f * c);
    return size * abs(c - (r + r));
  } else {
    return size * c;
  }
}

// True where a coordinate in texels lies outside the image. NaN does; −0.0 does not.
template <class F>
IntOf<F> border_test(F v, F size) {
  return ~((v >= 0.0f) & (v < size));
}

// True where neither texel of the linear pair of a coordinate in texels lies inside the image, as
// `linear_pair` under clamp to border finds them: where v − 0.5 rounds to −1 or below, or to
// `size` or above, and where it is NaN, whose indices are negative. It takes fewer steps than the
// pair: where most of each line lay outside, rotations in texels took 0.5 of the time in `SSE3`,
// which has no instruction to round down, and 0.8 in the other builds.
template <class F>
IntOf<F> pair_outside(F v, F size) {
  const F u = v - 0.5f;
  return ~((u > -1.0f) & (u < size));
}

// The texel that holds a coordinate in texels.
template <AddressMode mode, class F>
IntOf<F> nearest_index(F v, F size) {
  if constexpr (mode == clamp) {
    return truncate(v) | border_test(v, size);
  } else if constexpr (mode == clamp_repeat) {
    return truncate(keep_where(v != size, v));  // a tiny negative coordinate rounds up to `size`
  } else {
    return truncate(min(v, size - 1.0f));
  }
}

template <AddressMode mode>
Int4 int_coord_index(Int4 i, Int4 max_index) {
  if constexpr (mode == clamp) {
    return i | (i > max_index);
  } else if constexpr (mode == clamp_edge) {
    return max(min(i, max_index), Int4{});
  } else {
    return i;
  }
}

// A coordinate in texels, measured from the texel centre at or before it.
template <class F>
struct FromCentre {
  F texel;   // a whole number
  F weight;  // in [0, 1]; NaN for a coordinate that is not finite
  IntOf<F> off_centre;
};

template <class F>
FromCentre<F> from_centre(F v) {
  const F u = v - 0.5f;
  const F f = floor(u);
  return {f, u - f, f != u};
}

// The two texels around a coordinate, and the weight of the second.
struct LinearPair {
  Int4 first, second;
  Float4 weight;
};

// On an axis longer than 2^23, size − 0.5 can round up to `size`. That is why `first`, too, is
// bounded from above.
template <AddressMode mode>
LinearPair fix_up(const LinearPair& pair, Int4 max_index) {
  const auto [first, second, weight] = pair;
  if constexpr (mode == clamp_edge || mode == clamp_mirrored_repeat) {
    return {int_coord_index<clamp_edge>(first, max_index), min(second, max_index), weight};
  } else if constexpr (mode == clamp_repeat) {
    // Only −1 and max_index + 1 lie outside, and `second` is never −1.
    const auto wrap_high = [&](Int4 i) { return keep_where(~(i > max_index), i); };
    return {select(first < 0, max_index, wrap_high(first)), wrap_high(second), weight};
  } else {
    return {int_coord_index<mode>(first, max_index), int_coord_index<mode>(second, max_index),
            weight};
  }
}

template <AddressMode mode>
LinearPair linear_pair(Float4 v, Int4 max_index) {
  const auto [texel, weight, off_centre] = from_centre(v);
  const Int4 first = to_int(texel);
  const Int4 second = plus_one_where(off_centre, first);  // a texel centre pairs with itself
  return fix_up<mode>({first, second, weight}, max_index);
}

// `index` with lane 2 replaced by the layer that lane 2 of `coord` names, clamped into the array
// in every address mode. NaN names the last.
inline Int4 with_layer(const ImageDescriptor& image, Int4 index, Float4 coord) {
  const Float4 layer = has_rounding_instruction
                           ? rint(coord)
                           : guarded_rint(coord, read_constants(image).round_limit);
  return blend_lane<2>(index, to_int(max(min(layer, image.size - 1.0f), Float4{})));
}

template <AddressMode mode>
Int4 with_layer(const ImageDescriptor& image, Int4 index, Int4 coord) {
  const Int4 layer = mode == clamp_none ? coord : with_layer(image, coord, to_float(coord));
  return blend_lane<2>(index, max(min(layer, image.max_index), Int4{}));
}

// The texel that holds a coordinate, under all of the sampler's rules. In texel coordinates under
// clamp to edge, the two clamps make one, and NaN still comes to the last texel. Nearest rotations
// by 30 to 60 degrees then took 0.92 to 0.98 of the time in every build.
template <SamplerIndex sampler, class F>
IntOf<F> nearest_texel(F c, F size) {
  if constexpr (!sampler.normalized_coords && sampler.address_mode == clamp_edge) {
    return truncate(max(min(c, size - 1.0f), F{}));
  } else {
    return nearest_index<sampler.address_mode>(axis_coord<sampler>(c, size), size);
  }
}

// The rules for one axis of four pixels.
template <SamplerIndex sampler, int axis>
Int4 nearest_indices(const ImageDescriptor& image, Float4 c) {
  return nearest_texel<sampler>(c, broadcast<axis>(image.size));
}

template <SamplerIndex sampler, int axis>
LinearPair linear_pairs(const ImageDescriptor& image, Float4 c) {
  const Float4 v = axis_coord<sampler>(c, broadcast<axis>(image.size));
  return linear_pair<sampler.address_mode>(v, broadcast<axis>(image.max_index));
}

}  // namespace
}  // namespace pelmo
