// Fetching the texels of several pixels into the lanes of a vector.
#pragma once

#include "frame/addressing.h"
#include "frame/blending.h"
#include "frame/texels.h"
#include "simd/bytes.h"
#include "simd/wide.h"

namespace pelmo {
namespace {

// Lane k is the texel at `address_of(k)`.
template <class F, class AddressOf>
IntOf<F> gather_texels(AddressOf address_of) {
  return by_group<F>([&](int g) { return gather([&](int k) { return *address_of(4 * g + k); }); });
}

// Lane k is the texel at `address_of(k)` and its right neighbour, from one 2-byte load.
template <class F, class AddressOf>
TexelPairs<F> gather_pairs(AddressOf address_of) {
  const IntOf<F> pairs = by_group<F>([&](int g) {
    return gather([&](int k) { return load<std::uint16_t>(address_of(4 * g + k)); });
  });
  return {to_float(pairs & 0xFF), high_bits_to_float<8>(pairs)};
}

// Takes apart what `load_eight_as_words` brought.
template <class F>
TexelPairs<F> split_words(IntOf<F> words, IntOf<F> word_mask) {
  return {to_float(words & word_mask), high_bits_to_float<16>(words)};
}

// Whether each texel must be tested against the border before it is loaded.
enum class Texels { inside, tested };

// The texels (i, j, k) of four pixels. One outside the image is not loaded and counts as zero.
template <Texels texels>
Int4 fetch_texels(const ImageDescriptor& image, Int4 i, Int4 j, Int4 k = Int4{}) {
  const int outside = texels == Texels::tested ? sign_bits(i | j | k) : 0;
  return gather([&](int n) -> Byte {
    return outside >> n & 1 ? 0 : image.data[gather_offset(image, i[n], j[n], k[n])];
  });
}

// The column pairs `x` of four pixels, each on its own row (j, k).
template <Texels texels>
TexelPairs<Float4> fetch_pairs(const ImageDescriptor& image, const LinearPair& x, Int4 j, Int4 k) {
  if (texels == Texels::inside && all(x.second == x.first + 1)) {
    return gather_pairs<Float4>(
        [&](int n) { return image.data + gather_offset(image, x.first[n], j[n], k[n]); });
  }
  return {to_float(fetch_texels<texels>(image, x.first, j, k)),
          to_float(fetch_texels<texels>(image, x.second, j, k))};
}

// Four pixels of slice k, each blended from its own four scaled texels, with no blend skipped.
template <Texels texels>
Float4 bilinear_gather(const ImageDescriptor& image, const LinearPair& x, const LinearPair& y,
                       Int4 k = Int4{}) {
  const Float4 scale = read_constants(image).unorm_scale;
  const auto row = [&](Int4 j) {
    return scaled_blend(fetch_pairs<texels>(image, x, j, k), x.weight, scale);
  };
  return lerp(row(y.first), row(y.second), y.weight);
}

// Under clamp to border: whether any of the four pixels has a texel outside the image.
template <AddressMode mode, class... Pairs>
bool touches_border(const Pairs&... pairs) {
  return mode == clamp && any(((pairs.first | pairs.second) | ...));
}

}  // namespace
}  // namespace pelmo
