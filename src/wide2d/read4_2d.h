// Four pixels of a 2D image at once. The path is chosen for the call as a whole, so the last bit
// of one pixel can depend on where the other three lie.
#pragma once

#include "frame/addressing.h"
#include "frame/blending.h"
#include "frame/fetching.h"
#include "frame/interior.h"
#include "frame/texels.h"

namespace pelmo {
namespace {

inline Mask4 same_as_lane_0(Int4 v) { return v == broadcast<0>(v); }

template <SamplerIndex sampler>
Float4 read4_2d_nearest(const ImageDescriptor& image, Float4 x, Float4 y) {
  const Int4 i = nearest_indices<sampler, 0>(image, x);
  const Int4 j = nearest_indices<sampler, 1>(image, y);
  const Float4 scale = read_constants(image).unorm_scale;

  if (sampler.address_mode == clamp && any(i | j)) {
    return unorm_to_float(fetch_texels<Texels::tested>(image, i, j), scale);
  }
  if (all(same_as_lane_0(j) & same_as_lane_0(i - Int4{0, 1, 2, 3}))) {
    return unorm_to_float(load_four(image.data + texel_offset(image, i[0], j[0])), scale);
  }
  return unorm_to_float(fetch_texels<Texels::inside>(image, i, j), scale);
}

// Whether the pairs are those of lane 0, moved along by `ramp`.
inline bool advance_by(const LinearPair& pair, Int4 ramp) {
  return all(same_as_lane_0(pair.first - ramp) & same_as_lane_0(pair.second - ramp));
}

// `value_at(i, j)` blended along x and then along y, where each blend is skipped if its pairs are
// equal (see `equal_pair_skip`).
template <class ValueAt>
Float4 blend_pairs(const LinearPair& x, const LinearPair& y, ValueAt value_at) {
  return equal_pair_skip(
      y, [&](Int4 j) { return equal_pair_skip(x, [&](Int4 i) { return value_at(i, j); }); });
}

// The row fast path for pairs one column apart: a 4-byte load for each column of the pair.
inline Float4 run_of_four_load(const ImageDescriptor& image, const LinearPair& x,
                               const LinearPair& y) {
  const Float4 scale = read_constants(image).unorm_scale;
  return blend_pairs(x, y, [&](Int4 i, Int4 j) {
    return unorm_to_float(load_four(image.data + texel_offset(image, i[0], j[0])), scale);
  });
}

// The row fast path for pairs that lie end to end: one 8-byte load. This is the only path that
// scales after the x blend.
inline Float4 paired_run_load(const ImageDescriptor& image, const LinearPair& x,
                              const LinearPair& y) {
  const ReadConstants& constants = read_constants(image);
  return equal_pair_skip(y, [&](Int4 j) {
    const Int4 words = load_eight_as_words(image.data + texel_offset(image, x.first[0], j[0]));
    return raw_x_blend(split_words<Float4>(words, constants.word_mask), x.weight,
                       constants.unorm_scale);
  });
}

// The gather path and, with tested texels, the border path. There an infinite coordinate has an
// equal pair and a NaN weight: its pixel is 0.0 if the call skips that blend, and NaN if not.
template <Texels texels>
Float4 gather_path(const ImageDescriptor& image, const LinearPair& x, const LinearPair& y) {
  const Float4 scale = read_constants(image).unorm_scale;
  return blend_pairs(x, y, [&](Int4 i, Int4 j) {
    return unorm_to_float(fetch_texels<texels>(image, i, j), scale);
  });
}

// The bilinear read in full: any points, with every clamp and fix-up.
template <SamplerIndex sampler>
Float4 read4_2d_by_pairs(const ImageDescriptor& image, Float4 x_coords, Float4 y_coords) {
  const LinearPair x = linear_pairs<sampler, 0>(image, x_coords);
  const LinearPair y = linear_pairs<sampler, 1>(image, y_coords);

  if (touches_border<sampler.address_mode>(x, y)) return gather_path<Texels::tested>(image, x, y);
  if (advance_by(y, Int4{})) {
    const Int4 ramp = read_constants(image).lane_ramp;
    if (advance_by(x, ramp)) return run_of_four_load(image, x, y);
    if (advance_by(x, ramp + ramp) && all(x.first - x.second == -1)) {
      return paired_run_load(image, x, y);
    }
  }
  return gather_path<Texels::inside>(image, x, y);
}

// Interior points take a shortcut to the same values, unless they may be a paired run. The row
// fast path takes points that lie all off the centres or all on them along each axis, so that its
// pairs are two texels in every lane or one texel twice. Lines along a row by one texel from a
// centre, of 1 to 4 elements in normalized coordinates, took 1.25 to 1.3 times as long as from
// 0.01 texel away when only points off the centres took it.
template <SamplerIndex sampler>
Float4 read4_bilinear(const ImageDescriptor& image, Float4 x_coords, Float4 y_coords) {
  const InteriorAxis x = interior_axis<sampler, 0>(image, x_coords);
  const InteriorAxis y = interior_axis<sampler, 1>(image, y_coords);
  if (all(x.inside & y.inside)) [[likely]] {
    const Int4 ramp = read_constants(image).lane_ramp;
    const auto in_one_row_apart_by = [&](Int4 columns) {
      return all(same_as_lane_0(y.first)) && all(same_as_lane_0(x.first - columns));
    };
    const auto alike = [](Mask4 off_centre) { return all(off_centre) || !any(off_centre); };
    if (in_one_row_apart_by(ramp) && alike(x.off_centre) && alike(y.off_centre)) {
      // A mask is -1 where it holds, so the second texel is the next one off the centres.
      return run_of_four_load(image, {x.first, x.first - x.off_centre, x.weight},
                              {y.first, y.first - y.off_centre, y.weight});
    }
    if (!in_one_row_apart_by(ramp + ramp)) {
      return interior_gather(image, texel_addresses(image, x.first, y.first), x.weight, y.weight);
    }
  }
  return read4_2d_by_pairs<sampler>(image, x_coords, y_coords);
}

template <SamplerIndex sampler>
Float4 read4_2d(const ImageDescriptor& image, Float4 x, Float4 y) {
  if constexpr (sampler.filter_mode == FilterMode::linear) {
    return read4_bilinear<sampler>(image, x, y);
  } else {
    return read4_2d_nearest<sampler>(image, x, y);
  }
}

}  // namespace
}  // namespace pelmo
