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
template <class F, int lanes = 4, class AddressOf>
TexelPairs<F> gather_pairs(AddressOf address_of) {
  const IntOf<F> pairs = by_group<F>([&](int g) {
    return gather<lanes>([&](int k) { return load<std::uint16_t>(address_of(4 * g + k)); });
  });
  return {to_float(keep_bits<0xFF>(pairs)), high_bits_to_float<8>(pairs)};
}

// Takes apart what `load_eight_as_words` brought.
template <class F>
TexelPairs<F> split_words(IntOf<F> words, IntOf<F> word_mask) {
  return {to_float(words & word_mask), high_bits_to_float<16>(words)};
}

// Gives the address of texel (i, j) of pixel n, or in a 3D image of texel (i, j, k).
template <class... Index>
auto texel_addresses(const ImageDescriptor& image, Index... index) {
  return [&image, ... scalars = Scalars(index)](int n) {
    return image.data + gather_offset(image, scalars[n]...);
  };
}

// Whether each texel must be tested against the border before it is loaded.
enum class Texels { inside, tested };

// The texels (i, j, k) of four pixels. One outside the image is not loaded and counts as zero.
template <Texels texels, class... Slice>
Int4 fetch_texels(const ImageDescriptor& image, Int4 i, Int4 j, Slice... k) {
  const int outside = texels == Texels::tested ? sign_bits(((i | j) | ... | k)) : 0;
  const auto texel = texel_addresses(image, i, j, k...);
  return gather([&](int n) -> Byte { return outside >> n & 1 ? 0 : *texel(n); });
}

// Four pixels, each blended from its own four scaled texels of slice k, with no blend skipped.
template <Texels texels, class... Slice>
Float4 bilinear_gather(const ImageDescriptor& image, const LinearPair& x, const LinearPair& y,
                       Slice... k) {
  const auto texel = [&](Int4 i, Int4 j) {
    return unorm_to_float(fetch_texels<texels>(image, i, j, k...),
                          read_constants(image).unorm_scale);
  };
  // Where a pair is one texel in every lane, as at the image's edges under clamp to edge, it is
  // fetched once and blended with itself. Rotations whose lines lie half outside the image then
  // took 0.86 to 0.95 of the time under clamp to edge.
  const bool one_column = all(x.first == x.second), one_row = all(y.first == y.second);
  const auto row = [&](Int4 j) {
    const Float4 left = texel(x.first, j);
    return lerp(left, one_column ? left : texel(x.second, j), x.weight);
  };
  const Float4 upper = row(y.first);
  return lerp(upper, one_row ? upper : row(y.second), y.weight);
}

// Under clamp to border: whether any of the four pixels has a texel outside the image.
template <AddressMode mode, class... Pairs>
bool touches_border(const Pairs&... pairs) {
  return mode == clamp && any(((pairs.first | pairs.second) | ...));
}

}  // namespace
}  // namespace pelmo
