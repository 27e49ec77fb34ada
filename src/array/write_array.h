// Writing any number of consecutive texels of a row.
#pragma once

#include "frame/layout.h"
#include "frame/texels.h"
#include "frame/write_pixel.h"
#include "simd/bytes.h"

namespace pelmo {
namespace {

// Sixteen texels to a store, then four, then one. The stores start wherever the run does: writing
// single texels up to a 16-byte boundary first was measured, and costs more than it saves.
template <Layout layout>
int32_t write_array(const ImageDescriptor& image, ptrdiff_t x, ptrdiff_t y, size_t count,
                    const Colours<layout> colours) {
  Byte* const run = image.data + texel_offset(image, x, y);
  const UnormRange range = unorm_range(write_constants(image));
  const UnormRange wide_range = unorm_range<Wide>(write_constants(image));

  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const auto texels_from = [&](size_t n) {
      return float_to_unorm(colours.template intensities<Wide>(i + n), wide_range);
    };
    store(run + i, narrow_sixteen(texels_from));
  }
  for (; i + 4 <= count; i += 4) {
    store(run + i, narrow(float_to_unorm(colours.template intensities<Float4>(i), range)));
  }
  for (; i < count; ++i) run[i] = float_to_byte(Float4{colours.intensity(i)}, range);
  return 1;
}

}  // namespace
}  // namespace pelmo
