// Sampling points at any step, in two stages. A gather's `address` turns points into taps, or
// declines them if they need care at an edge of the image. Its `sample` fetches and blends the
// texels of those taps, with the same result as the four-wide read's gather path. Both take one
// group of points, or as many as fill the wide vector.
#pragma once

#include <type_traits>

#include "array/line.h"
#include "frame/addressing.h"
#include "frame/blending.h"
#include "frame/fetching.h"
#include "frame/interior.h"
#include "frame/texels.h"

namespace pelmo {
namespace {

// What the gathers need of an image, copied so that storing a pixel cannot appear to change it.
// Each constant is in every lane, and `leading<F>` takes as many as a gather needs.
struct Plane {
  const Byte* data;
  size_t row_pitch;
  Wide width, height, last_column, last_row;
  Wide unorm_scale;

  const Byte* texel(uint32_t i, uint32_t j) const { return data + i + j * row_pitch; }
};

inline Plane plane_of(const ImageDescriptor& image) {
  return {.data = image.data,
          .row_pitch = uint32_t(image.row_pitch),
          .width = splat<Wide>(image.size[0]),
          .height = splat<Wide>(image.size[1]),
          .last_column = splat<Wide>(float(image.max_index[0])),
          .last_row = splat<Wide>(float(image.max_index[1])),
          .unorm_scale = in_each_group<Wide>(read_constants(image).unorm_scale)};
}

// Takes all points but those outside the image under clamp to border.
template <SamplerIndex sampler>
struct NearestGather {
  Plane plane;

  static constexpr bool one_texel = true;             // an element
  static constexpr bool lanes_in_any_order = true;    // each lane is worked out alone
  static constexpr bool numbers_in_register = false;  // see `LevelRowGather`

  template <class F>
  struct Taps {
    IntOf<F> i, j;
  };

  template <class F>
  bool address(const Points<F>& points, Taps<F>& taps) const {
    constexpr AddressMode mode = sampler.address_mode;
    const F width = leading<F>(plane.width), height = leading<F>(plane.height);
    taps.i = nearest_texel<sampler>(points.x, width);
    taps.j = nearest_texel<sampler>(points.y, height);
    return mode != clamp || !any(taps.i | taps.j);
  }

  template <class F>
  F sample(const Taps<F>& taps) const {
    const auto texel = [&](int n) { return plane.texel(taps.i[n], taps.j[n]); };
    return unorm_to_float(gather_texels<F>(texel), leading<F>(plane.unorm_scale));
  }

  // The same for one group whose taps are still in registers, with `delay` added to each address
  // (see `Pacing`). The offsets of the texels are worked out in vector registers, 64 bits a lane,
  // and go to general registers one by one; the delay goes to the image's address, once a group.
  // Against offsets worked out in general registers, paced nearest rotations by 50 to 65 degrees on
  // pitches of 4096 and 8192 took 0.72 to 0.92 of the time, but for `AVX10` transposed (0.83 to
  // 1.03), by 80 to 89 degrees 0.94 to 1.03, and by 85 and 89 degrees on 2048 0.78 to 1.09.
  Float4 sample_paced(const Taps<Float4>& taps, ptrdiff_t delay) const {
    const Byte* const delayed = plane.data + delay;
    const TexelOffsets offsets = texel_offsets(taps.i, taps.j, uint32_t(plane.row_pitch));
    const Int4 texels = gather([&](int k) { return delayed[offsets[k]]; });
    return unorm_to_float(texels, leading<Float4>(plane.unorm_scale));
  }
};

// The four-wide read scales a paired run, four pairs end to end along a row, after the x blend,
// and every other group before it. A path that promises that read's values leaves such groups to
// it, or blends them as it does.
enum class PairedRuns { taken, declined, as_four_wide };

struct Nothing {};

// Takes interior points.
template <SamplerIndex sampler, PairedRuns paired_runs>
struct BilinearGather {
  Plane plane;

  static constexpr bool one_texel = false;
  static constexpr bool lanes_in_any_order = false;
  static constexpr bool numbers_in_register = false;

  static constexpr bool marks_paired_runs = paired_runs == PairedRuns::as_four_wide;

  template <class F>
  struct Taps {
    IntOf<F> i, j;  // the upper left texel
    F x_weight, y_weight;
    [[no_unique_address]] std::conditional_t<marks_paired_runs, IntOf<F>, Nothing> paired_run;
  };

  template <class F>
  bool address(const Points<F>& points, Taps<F>& taps) const {
    const InteriorAxis x =
        interior_axis<sampler>(points.x, leading<F>(plane.width), leading<F>(plane.last_column));
    const InteriorAxis y =
        interior_axis<sampler>(points.y, leading<F>(plane.height), leading<F>(plane.last_row));
    taps.i = x.first;
    taps.j = y.first;
    taps.x_weight = x.weight;
    taps.y_weight = y.weight;
    if constexpr (marks_paired_runs) {
      taps.paired_run = by_group<F>([&](int g) { return is_paired_run(x, y, g); });
    }
    return all(x.inside & y.inside) &&
           (paired_runs != PairedRuns::declined || !may_be_paired(taps));
  }

  template <class F>
  F sample(const Taps<F>& taps) const {
    const auto row = [&](size_t below) {
      const auto left_texel = [&](int n) { return plane.texel(taps.i[n], taps.j[n]) + below; };
      const TexelPairs pairs = gather_pairs<F>(left_texel);
      const F scale = leading<F>(plane.unorm_scale);
      const F scaled_first = centred_blend(pairs, taps.x_weight, scale);
      if constexpr (marks_paired_runs) {
        return select(taps.paired_run, raw_x_blend(pairs, taps.x_weight, scale), scaled_first);
      } else {
        return scaled_first;
      }
    };
    const F upper = row(0);
    return lerp(upper, centred(row(plane.row_pitch), upper, taps.y_weight), taps.y_weight);
  }

  // True in the lanes of group g if they are a paired run: every x off the centres, two columns
  // apart in one row, and every y on a centre or every y off.
  template <class F>
  static Mask4 is_paired_run(const InteriorAxis<F>& x, const InteriorAxis<F>& y, int g) {
    const Int4 i = group_of(x.first, g), j = group_of(y.first, g);
    const Mask4 y_off_centre = group_of(y.off_centre, g);
    const Mask4 paired = (i - broadcast<0>(i) == Int4{0, 2, 4, 6}) & group_of(x.off_centre, g) &
                         (j == broadcast<0>(j)) & (y_off_centre == broadcast<0>(y_off_centre));
    return splat<Mask4>(all(paired) ? -1 : 0);
  }

  // Whether some group ends six columns to the right of where it starts.
  template <class F>
  static bool may_be_paired(const Taps<F>& taps) {
    for (size_t n = 0; n < 4 * groups_in<F>; n += 4) {
      if (taps.i[n + 3] - taps.i[n] == 6 && taps.j[n + 3] == taps.j[n]) return true;
    }
    return false;
  }
};

// Takes points that are interior along x, and all lie between the same two rows or on one.
template <SamplerIndex sampler>
struct RowPairGather {
  Plane plane;
  uint32_t first_row, second_row;
  float y_weight;

  static constexpr bool one_texel = false;
  static constexpr bool lanes_in_any_order = false;
  static constexpr bool numbers_in_register = false;

  template <class F>
  struct Taps {
    IntOf<F> i;  // the left texel
    F x_weight;
  };

  template <class F>
  bool address(const Points<F>& points, Taps<F>& taps) const {
    const InteriorAxis x =
        interior_axis<sampler>(points.x, leading<F>(plane.width), leading<F>(plane.last_column));
    taps = {x.first, x.weight};
    return all(x.inside);
  }

  template <class F>
  F sample(const Taps<F>& taps) const {
    const F upper = row(taps, first_row);
    return first_row == second_row ? upper : lerp(upper, row(taps, second_row), splat<F>(y_weight));
  }

  // The x blend in row j.
  template <class F>
  F row(const Taps<F>& taps, uint32_t j) const {
    const Byte* const texels = plane.texel(0, j);
    const auto left_texel = [&](int n) { return texels + uint32_t(taps.i[n]); };
    return centred_blend(gather_pairs<F>(left_texel), taps.x_weight, leading<F>(plane.unorm_scale));
  }
};

// The bilinear gather for a line whose points all share one y, which is interior: its two rows and
// their weight are worked out once, and each point adds only its x. The values are the bilinear
// gather's. On a row's centre that gather blends the row with itself, which leaves every value the
// x blend can give as it is, so the row stands alone then. It declines a group that may be a paired
// run, as that gather does. Only steps about two texels long, which stay with that gather, end a
// group six columns on, unless x wraps.
template <SamplerIndex sampler>
struct LevelRowGather {
  // The second row is the one below the first, or the first again on a row's centre.
  RowPairGather<sampler> rows;

  static constexpr bool one_texel = false;
  static constexpr bool lanes_in_any_order = false;
  // Four lanes at a time, the cursor holds the element numbers in a register (see
  // `GroupCursor::take_in_register`) where the coordinates are normalized, and each x is scaled by
  // the width, which takes a register of its own. In `SSE41`, normalized rows at steps of 0.125 to
  // 1.5 texels clamped to none, 64 and 512 elements from the centres, transposed, took 1.22 to 1.27
  // times as long as in texels, and so 1.04 to 1.07; in `SSE3` 0.85 to 0.99 of their time (Zen 5).
  // In texels the numbers stay where the compiler puts them: held in a register, such rows took up
  // to 1.04 times as long.
  static constexpr bool numbers_in_register = sampler.normalized_coords;

  template <class F>
  using Taps = typename RowPairGather<sampler>::template Taps<F>;

  template <class F>
  bool address(const Points<F>& points, Taps<F>& taps) const {
    if (!rows.address(points, taps)) return false;
    constexpr AddressMode mode = sampler.address_mode;
    if constexpr (mode == clamp_repeat || mode == clamp_mirrored_repeat) {
      for (size_t n = 0; n < 4 * groups_in<F>; n += 4) {
        if (taps.i[n + 3] - taps.i[n] == 6) return false;
      }
    }
    return true;
  }

  template <class F>
  F sample(const Taps<F>& taps) const {
    return rows.sample(taps);
  }
};

}  // namespace
}  // namespace pelmo
