// Blending texels. The blend order is always x first, then y, then z.
//
// The scale from bytes to [0, 1] comes either before the x blend or after it. The two differ in the
// last bit, so which of them a path uses is part of its result.
#pragma once

#include "simd/vector.h"
#include "simd/wide.h"

namespace pelmo {
namespace {

template <class F>
F lerp(F p, F q, F t) {
  return add_product(p, t, q - p);
}

// A product, never a division by 255.
template <class F>
F unorm_to_float(IntOf<F> texels, F unorm_scale) {
  return to_float(texels) * unorm_scale;
}

// The two texels of an x blend in each lane, still in 0..255.
template <class F>
struct TexelPairs {
  F left, right;
};

template <class F>
F raw_x_blend(const TexelPairs<F>& texels, F weight, F unorm_scale) {
  return lerp(texels.left, texels.right, weight) * unorm_scale;
}

template <class F>
F scaled_blend(const TexelPairs<F>& texels, F weight, F unorm_scale) {
  return lerp(texels.left * unorm_scale, texels.right * unorm_scale, weight);
}

// `value_at(index)` blended along one axis. When the pair is equal in every lane the second value
// is not fetched and the weight is not used, which shows only where that weight is NaN.
template <class Pair, class ValueAt>
Float4 equal_pair_skip(const Pair& pair, ValueAt value_at) {
  const Float4 first = value_at(pair.first);
  return all(pair.first == pair.second) ? first : lerp(first, value_at(pair.second), pair.weight);
}

}  // namespace
}  // namespace pelmo
