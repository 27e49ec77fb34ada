// The reference for single pixels and for four at once.

#include <algorithm>

#include "tests/reference/rules.h"

namespace reference {
namespace {

// Layers are clamped in each mode, border included: with 4 layers, 9 gives layer 3 and -2 gives
// layer 0.
int layer_at(const Image& image, Sampler sampler, float c) {
  return int(larger(smaller(round_to_nearest(sampler, c), float(image.extent[2] - 1)), 0));
}

int texel_or_border(Image& image, Mode mode, Index at) {
  // In border mode a negative index marks an axis as outside. In other modes the index goes on to
  // texel(), which flags it if it is out of range.
  const bool outside = mode == border && std::ranges::min(at) < 0;
  return outside ? 0 : image.texel(at[0], at[1], at[2]);
}

float read_linear(Image& image, Shape shape, Sampler sampler, Point coord) {
  std::array<Pair, 3> pairs = {};
  for (int a = 0; a < shape.axes; ++a) pairs[a] = pair_at(sampler, coord[a], image.extent[a]);
  // Both ends name the same layer, so layers are never blended with each other.
  if (shape.layered) pairs[2].i0 = pairs[2].i1 = layer_at(image, sampler, coord[2]);
  const Pair x = pairs[0], y = pairs[1], z = pairs[2];

  const bool at_border =
      sampler.mode == border && std::ranges::any_of(pairs, &Pair::touches_outside);
  // At the seam of a repeated axis the pair runs from the last texel to the first, as 15 and 0 for
  // extent 16.
  const bool wraps = sampler.mode == repeat && x.i0 > x.i1;
  image.took(at_border ? "border" : wraps ? "wrap" : "fast");
  if (at_border && shape.axes == 1 && x.wholly_outside()) return 0;

  const auto blend = [&](Pair p, auto value_at) {
    // Applied at each level of the nesting, so a row or slice outside the image becomes the border
    // value without any texel being fetched.
    const auto side = [&](int i) { return at_border && i < 0 ? outside_texel() : value_at(i); };
    return p.equal() ? side(p.i0) : mix(side(p.i0), side(p.i1), p.t);
  };
  const float scale = image.scale[0];
  return blend(z, [&](int k) {
    return blend(y, [&](int j) {
      // The border and wrap paths scale each texel before blending, the fast path scales the
      // blended result. The roundings differ, so merging the two would change low bits.
      return at_border || wraps
                 ? blend(x, [&](int i) { return float(image.texel(i, j, k)) * scale; })
                 : blend(x, [&](int i) { return float(image.texel(i, j, k)); }) * scale;
    });
  });
}

Quad read4_nearest(Image& image, Sampler sampler, Quad x, Quad y, Quad z, int axes) {
  const auto at = each_lane([&](int n) {
    return Index{nearest(sampler, x[n], image.extent[0]), nearest(sampler, y[n], image.extent[1]),
                 axes == 3 ? nearest(sampler, z[n], image.extent[2]) : 0};
  });
  const bool inside = in_all_lanes([&](int n) { return std::ranges::min(at[n]) >= 0; });
  // Four neighbouring columns of one row, in slice 0 only; a 3D read from a later slice counts as
  // a gather.
  const bool run = in_all_lanes([&](int n) { return at[n] == Index{at[0][0] + n, at[0][1], 0}; });
  image.took(!inside ? "nearest border" : run ? "nearest run" : "nearest gather");
  return each_lane(
      [&](int n) { return float(texel_or_border(image, sampler.mode, at[n])) * image.scale[n]; });
}

}  // namespace

// The indices are 64 bits wide, so row 5 at a pitch of 0xF0000000 gives the offset 0x4B0000000
// uncut. An index outside returns 0 and leaves the flag set for the caller to check.
int Image::texel(std::int64_t i, std::int64_t j, std::int64_t k) {
  const bool inside = i >= 0 && i < extent[0] && j >= 0 && j < extent[1] && k >= 0 && k < extent[2];
  left_the_image |= !inside;
  return inside ? data[i + j * row_pitch + k * slice_pitch] : 0;
}

int read_at_index(Image& image, Shape shape, Mode mode, Index coord) {
  Index at = {};
  for (int a = 0; a < shape.axes; ++a) {
    const int clamped = std::clamp(coord[a], 0, image.extent[a] - 1);
    // For extent 16 a coordinate of 20 becomes 15 in edge mode and the marker -1 in border mode;
    // otherwise it stays 20 and texel() flags it.
    at[a] = mode == edge ? clamped : mode == border && clamped != coord[a] ? -1 : coord[a];
  }
  if (shape.layered) at[2] = std::clamp(coord[2], 0, image.extent[2] - 1);
  return texel_or_border(image, mode, at);
}

int read_nearest(Image& image, Shape shape, Sampler sampler, Point coord) {
  Index at = {};
  for (int a = 0; a < shape.axes; ++a) at[a] = nearest(sampler, coord[a], image.extent[a]);
  if (shape.layered) at[2] = layer_at(image, sampler, coord[2]);
  return texel_or_border(image, sampler.mode, at);
}

float read_pixel(Image& image, Shape shape, Sampler sampler, Point coord) {
  return sampler.linear ? read_linear(image, shape, sampler, coord)
                        : float(read_nearest(image, shape, sampler, coord)) * image.scale[0];
}

std::uint8_t stored_byte(float intensity, float upper_clamp, float unorm_max) {
  const float product = larger(smaller(upper_clamp, intensity), 0) * unorm_max;
  // In the default rounding mode halves go to the even number: 127.5 is stored as 128 and 126.5 as
  // 126. The cap precedes the cast because converting a float beyond the byte range is undefined.
  return std::uint8_t(smaller(std::nearbyint(product), 255));
}

Quad read4_2d(Image& image, Sampler sampler, Quad x_coords, Quad y_coords) {
  if (!sampler.linear) return read4_nearest(image, sampler, x_coords, y_coords, {}, 2);

  const auto x = each_lane([&](int n) { return pair_at(sampler, x_coords[n], image.extent[0]); });
  const auto y = each_lane([&](int n) { return pair_at(sampler, y_coords[n], image.extent[1]); });
  const auto advance = [](const std::array<Pair, 4>& p, int by) {
    return in_all_lanes(
        [&](int n) { return p[n].i0 == p[0].i0 + by * n && p[n].i1 == p[0].i1 + by * n; });
  };
  const bool inside =
      in_all_lanes([&](int n) { return !x[n].touches_outside() && !y[n].touches_outside(); });
  const bool on_one_row = inside && advance(y, 0);
  // The lanes use eight texels in a row, such as 0 and 1, 2 and 3, 4 and 5, 6 and 7. Checking i1
  // in lane 0 suffices, as advance() ties the other lanes to it.
  const bool paired = on_one_row && advance(x, 2) && x[0].i1 == x[0].i0 + 1;
  // All four lanes must have equal ends; a single lane that differs makes each of them blend.
  const bool skip_x = in_all_lanes([&](int n) { return x[n].equal(); });
  const bool skip_y = in_all_lanes([&](int n) { return y[n].equal(); });
  image.took(!inside                       ? "border"
             : paired                      ? "paired run"
             : on_one_row && advance(x, 1) ? "run of four"
                                           : "gather");

  return each_lane([&](int n) {
    const auto row = [&](int j) {
      // Only this path blends the raw texels and scales afterwards; the others scale each texel
      // first.
      if (paired) {
        return mix(float(image.texel(x[n].i0, j)), float(image.texel(x[n].i1, j)), x[n].t) *
               image.scale[n];
      }
      const float left = scaled(image, sampler.mode, n, x[n].i0, j);
      return skip_x ? left : mix(left, scaled(image, sampler.mode, n, x[n].i1, j), x[n].t);
    };
    return skip_y ? row(y[n].i0) : mix(row(y[n].i0), row(y[n].i1), y[n].t);
  });
}

Quad read4_3d(Image& image, Sampler sampler, Quad x, Quad y, Quad z) {
  if (!sampler.linear) return read4_nearest(image, sampler, x, y, z, 3);

  return each_lane([&](int n) {
    const auto slice = [&](int k) {
      return bilinear(image, sampler.mode, n, pair_at(sampler, x[n], image.extent[0]),
                      pair_at(sampler, y[n], image.extent[1]), k);
    };
    const Pair slices = pair_at(sampler, z[n], image.extent[2]);
    // The slices are blended even when both are the same, unlike read4_2d, which skips an axis
    // whose ends are equal in all lanes.
    return mix(slice(slices.i0), slice(slices.i1), slices.t);
  });
}

}  // namespace reference
