// Turning colours into texels, and the single-pixel writes.
#pragma once

#include "frame/texels.h"
#include "simd/bytes.h"
#include "simd/wide.h"

namespace pelmo {
namespace {

// The two constants of a float write, copied so that storing a texel cannot appear to change them.
template <class F>
struct UnormRange {
  F upper_clamp, unorm_max;
};

template <class F = Float4>
UnormRange<F> unorm_range(const WriteConstants& constants) {
  return {in_each_group<F>(constants.upper_clamp), in_each_group<F>(constants.unorm_max)};
}

// Rounds in the current mode. No lower limit is needed: a negative value and NaN both give a
// negative integer, which `narrow` saturates to 0.
template <class F>
IntOf<F> float_to_unorm(F intensity, const UnormRange<F>& range) {
  return to_int(min(range.upper_clamp, intensity) * range.unorm_max);
}

inline Byte float_to_byte(Float4 colour, const UnormRange<Float4>& range) {
  return Byte(narrow(float_to_unorm(colour, range)));
}

// The low eight bits of channel R, with no saturation.
inline Byte int_to_byte(Int4 colour) { return Byte(colour[0]); }

template <Shape shape>
void write_pixel(const ImageDescriptor& image, Float4 colour, Int4 coord) {
  image.data[texel_offset<shape>(image, coord)] =
      float_to_byte(colour, unorm_range(write_constants(image)));
}

template <Shape shape>
void write_pixel(const ImageDescriptor& image, Int4 colour, Int4 coord) {
  image.data[texel_offset<shape>(image, coord)] = int_to_byte(colour);
}

inline void convert_colour(const float* colour, Byte* dst, const void* write_constants) {
  *dst = float_to_byte(load<Float4>(colour),
                       unorm_range(block_around<WriteConstants>(write_constants)));
}

}  // namespace
}  // namespace pelmo
