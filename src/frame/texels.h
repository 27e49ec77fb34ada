// What a descriptor leads to: its constant blocks and the addresses of its texels.
#pragma once

#include "pelmo/image.h"
#include "simd/vector.h"

namespace pelmo {
namespace {

template <class Block>
const Block& block_around(const void* anchor) {
  return *reinterpret_cast<const Block*>(static_cast<const char*>(anchor) - anchor_offset);
}

// A caller may leave a block's pointer null for an entry point that needs nothing from it, so call
// these only where a constant is used.
inline const ReadConstants& read_constants(const ImageDescriptor& image) {
  return block_around<ReadConstants>(image.read_constants);
}

inline const WriteConstants& write_constants(const ImageDescriptor& image) {
  return block_around<WriteConstants>(image.write_constants);
}

// The kinds of image. An array carries its layer in lane 2, where a 3D image carries z.
enum class Shape { image_1d, image_2d, image_3d, array_1d, array_2d };

template <Shape shape>
constexpr bool is_array = shape == Shape::array_1d || shape == Shape::array_2d;

// How many lanes, from x on, are addressed and filtered. A layer never is.
template <Shape shape>
constexpr int axis_count = shape == Shape::image_3d                               ? 3
                           : shape == Shape::image_1d || shape == Shape::array_1d ? 1
                                                                                  : 2;

// Bytes from a texel to the one `i` further along `axis`.
template <int axis>
ptrdiff_t axis_offset(const ImageDescriptor& image, ptrdiff_t i) {
  return axis == 0 ? i : i * ptrdiff_t(axis == 1 ? image.row_pitch : image.slice_pitch);
}

inline ptrdiff_t texel_offset(const ImageDescriptor& image, ptrdiff_t i, ptrdiff_t j) {
  return axis_offset<0>(image, i) + axis_offset<1>(image, j);
}

template <Shape shape>
ptrdiff_t texel_offset(const ImageDescriptor& image, Int4 index) {
  const ptrdiff_t in_slice = texel_offset(image, index[0], index[1]);
  if constexpr (shape == Shape::image_3d || is_array<shape>) {
    return in_slice + axis_offset<2>(image, index[2]);
  } else {
    return in_slice;
  }
}

// The same for a texel inside the image, whose indices need no sign extension.
inline size_t gather_offset(const ImageDescriptor& image, uint32_t i, uint32_t j, uint32_t k = 0) {
  return i + size_t{j} * uint32_t(image.row_pitch) + size_t{k} * uint32_t(image.slice_pitch);
}

}  // namespace
}  // namespace pelmo
