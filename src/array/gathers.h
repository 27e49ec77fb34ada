// Sampling points at any step, in two stages. `address` turns points into taps, or declines them
// if they need care at an edge of the image. `sample` fetches and blends the texels of those taps.
// A point that a gather accepts gets the value of the four-wide read's gather path.
#pragma once

#include "array/line.h"
#include "frame/addressing.h"
#include "frame/blending.h"
#include "frame/fetching.h"
#include "frame/interior.h"
#include "frame/texels.h"

namespace pelmo {
namespace {

using WideInt = IntOf<Wide>;

// What the gathers need of an image, copied so that storing a pixel cannot appear to change it.
class Plane {
 public:
  explicit Plane(const ImageDescriptor& image)
      : data_(image.data),
        row_pitch_(uint32_t(image.row_pitch)),
        width_(in_each_group<Wide>(broadcast<0>(image.size))),
        height_(in_each_group<Wide>(broadcast<1>(image.size))),
        last_column_(in_each_group<Wide>(broadcast<0>(to_float(image.max_index)))),
        last_row_(in_each_group<Wide>(broadcast<1>(to_float(image.max_index)))),
        scale_(in_each_group<Wide>(read_constants(image).unorm_scale)) {}

 protected:
  const Byte* texel(uint32_t i, uint32_t j) const { return data_ + i + j * row_pitch_; }

  template <SamplerIndex sampler>
  InteriorAxis<Wide> columns(Wide x) const {
    return interior_axis<sampler>(x, width_, last_column_);
  }

  template <SamplerIndex sampler>
  InteriorAxis<Wide> rows(Wide y) const {
    return interior_axis<sampler>(y, height_, last_row_);
  }

  const Byte* data_;
  size_t row_pitch_;
  Wide width_, height_, last_column_, last_row_, scale_;
};

template <SamplerIndex sampler>
class NearestGather : Plane {
 public:
  using Plane::Plane;

  struct Taps {
    WideInt i, j;
  };

  bool address(const Points<Wide>& points, Taps& taps) const {
    constexpr AddressMode mode = sampler.address_mode;
    taps.i = nearest_index<mode>(axis_coord<sampler>(points.x, width_), width_);
    taps.j = nearest_index<mode>(axis_coord<sampler>(points.y, height_), height_);
    return mode != clamp || !any(taps.i | taps.j);
  }

  Wide sample(const Taps& taps) const {
    return unorm_to_float(gather_texels<Wide>([&](int n) { return texel(taps.i[n], taps.j[n]); }),
                          scale_);
  }
};

// Takes interior points.
template <SamplerIndex sampler>
class BilinearGather : Plane {
 public:
  using Plane::Plane;

  struct Taps {
    WideInt i, j;  // the upper left texel
    Wide x_weight, y_weight;
  };

  bool address(const Points<Wide>& points, Taps& taps) const {
    const InteriorAxis x = columns<sampler>(points.x);
    const InteriorAxis y = rows<sampler>(points.y);
    taps = {x.first, y.first, x.weight, y.weight};
    return all(x.holds & y.holds);
  }

  Wide sample(const Taps& taps) const {
    const auto row = [&](size_t below) {
      const auto left_texel = [&](int n) { return texel(taps.i[n], taps.j[n]) + below; };
      return scaled_blend(gather_pairs<Wide>(left_texel), taps.x_weight, scale_);
    };
    return lerp(row(0), row(row_pitch_), taps.y_weight);
  }
};

// For the reads that promise the four-wide read's own values: also declines any group that may be
// a paired run, which that read scales differently.
template <SamplerIndex sampler>
struct UnpairedBilinearGather : BilinearGather<sampler> {
  using Base = BilinearGather<sampler>;
  using Base::Base;

  bool address(const Points<Wide>& points, typename Base::Taps& taps) const {
    if (!Base::address(points, taps)) return false;
    for (size_t n = 0; n < 4 * groups_in<Wide>; n += 4) {
      if (taps.i[n + 3] - taps.i[n] == 6 && taps.j[n + 3] == taps.j[n]) return false;
    }
    return true;
  }
};

// For points that all lie between the same two rows of the image, or on one.
class RowPairGather : Plane {
 public:
  RowPairGather(const ImageDescriptor& image, int32_t first_row, int32_t second_row, float y_weight)
      : Plane(image),
        first_row_(texel(0, first_row)),
        second_row_(texel(0, second_row)),
        y_weight_(splat<Wide>(y_weight)) {}

  struct Taps {
    WideInt i;
    Wide x_weight;
  };

  bool address(const Points<Wide>& points, Taps& taps) const {
    const InteriorAxis x = columns<SamplerIndex{clamp}>(points.x);
    taps = {x.first, x.weight};
    return all(x.holds);
  }

  Wide sample(const Taps& taps) const {
    const auto row = [&](const Byte* texels) {
      const auto left_texel = [&](int n) { return texels + uint32_t(taps.i[n]); };
      return scaled_blend(gather_pairs<Wide>(left_texel), taps.x_weight, scale_);
    };
    return first_row_ == second_row_ ? row(first_row_)
                                     : lerp(row(first_row_), row(second_row_), y_weight_);
  }

 private:
  const Byte *first_row_, *second_row_;
  Wide y_weight_;
};

}  // namespace
}  // namespace pelmo
