// Writes of four or eight consecutive texels of a row.
#pragma once

#include "frame/layout.h"
#include "frame/texels.h"
#include "frame/write_pixel.h"
#include "simd/bytes.h"
#include "simd/registers.h"

namespace pelmo {
namespace {

template <Layout layout>
void write4_2d(const ImageDescriptor& image, Float4 c0, Float4 c1, Float4 c2, Float4 c3,
               Int4 coord) {
  const Int4 texels =
      float_to_unorm(intensities<layout>(c0, c1, c2, c3), unorm_range(write_constants(image)));
  store(image.data + texel_offset(image, coord[0], coord[1]), narrow(texels));
}

// In both layouts the low halves belong to the first four texels and the high halves to the rest.
template <Layout layout>
void write8_2d(const ImageDescriptor& image, EightLanes c0, EightLanes c1, EightLanes c2,
               EightLanes c3, Int4 coord) {
  const UnormRange range = unorm_range(write_constants(image));
  const Int4 low = float_to_unorm(
      intensities<layout>(low_half(c0), low_half(c1), low_half(c2), low_half(c3)), range);
  const Int4 high = float_to_unorm(
      intensities<layout>(high_half(c0), high_half(c1), high_half(c2), high_half(c3)), range);
  store(image.data + texel_offset(image, coord[0], coord[1]), narrow(low, high));
  clear_upper_halves();
}

}  // namespace
}  // namespace pelmo
