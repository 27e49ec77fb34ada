// Eight pixels of a 2D image at once: two four-wide reads, each choosing its own path.
#pragma once

#include "frame/layout.h"
#include "simd/registers.h"
#include "wide2d/read4_2d.h"

namespace pelmo {
namespace {

template <SamplerIndex sampler, Layout layout>
float* read8_2d(float* result, const ImageDescriptor& image, EightLanes x, EightLanes y) {
  const Float4 low = read4_2d<sampler>(image, low_half(x), low_half(y));
  const Float4 high = read4_2d<sampler>(image, high_half(x), high_half(y));

  const auto out = Destination<layout>::eight_pixels_at(result);
  out.store(0, low);
  out.store(1, high);
  clear_upper_halves();
  return result;
}

}  // namespace
}  // namespace pelmo
