// Writing any number of consecutive texels of a row.
#pragma once

#include "frame/layout.h"
#include "frame/texels.h"
#include "frame/write_pixel.h"
#include "simd/bytes.h"

namespace pelmo {
namespace {

template <Layout layout>
int32_t write_array(const ImageDescriptor& image, ptrdiff_t x, ptrdiff_t y, size_t count,
                    const Colours<layout> colours) {
  if (count == 0) return 1;
  Byte* const run = image.data + texel_offset(image, x, y);
  const UnormRange range = unorm_range(write_constants(image));
  const UnormRange wide_range = unorm_range<Wide>(write_constants(image));

  size_t i = 0;
  const auto write_singly_up_to = [&](size_t end) {
    for (; i < end; ++i) run[i] = float_to_byte(Float4{colours.intensity(i)}, range);
  };

  // The head run reaches a 16-byte boundary, so that no later store crosses a cache line.
  write_singly_up_to(min(count, size_t(-reinterpret_cast<std::uintptr_t>(run) % 16)));
  for (; i + 16 <= count; i += 16) {
    store(run + i, narrow_sixteen([&](size_t n) {
            return float_to_unorm(colours.template intensities<Wide>(i + n), wide_range);
          }));
  }
  for (; i + 4 <= count; i += 4) {
    store(run + i, narrow(float_to_unorm(colours.template intensities<Float4>(i), range)));
  }
  write_singly_up_to(count);
  return 1;
}

}  // namespace
}  // namespace pelmo
