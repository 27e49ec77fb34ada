// The six exported tables and where each family stands in them.
#pragma once

#include <cstddef>

#include "pelmo/signatures.h"

namespace pelmo {

// The instruction-set builds. SSE3 needs only SSE2, SSE41 needs SSE4.1, and AVX10 needs AVX.
enum class Build { SSE3, SSE41, AVX10 };

// How several pixels travel: one vector for each pixel, or one vector for each channel.
enum class Layout { pixel_major, transposed };

// A read has a block of slots, one for each sampler: table.slots[block + sampler.bits()].
// A write has a single slot.
inline constexpr std::size_t block_size = 256;

// The pixel-major operations on several pixels.
struct FunctionTable {
  enum Slot : std::size_t {
    read4_2d_ff = 0,
    read4_3d_ff = 256,
    write4_2d_fi = 512,
    read_array_2d_ff = 513,
    write_array_2d_fi = 769,
    read8_2d_ff = 770,
    write8_2d_fi = 1026,
    slot_count = 1027,
  };

  EntryPoint slots[slot_count];
};

// The transposed operations on several pixels, and every operation on a single pixel.
struct FunctionTableTransposed {
  enum Slot : std::size_t {
    read_1d_ff = 0,
    read_2d_fi = 256,
    read_2d_ff = 512,
    read4_2d_ff_transposed = 768,
    read_3d_fi = 1024,
    read_3d_ff = 1280,
    read4_3d_ff_transposed = 1536,
    read_1d_arr_ff = 1792,
    read_2d_arr_fi = 2048,
    read_2d_arr_ff = 2304,
    write_2d_fi = 2560,
    write4_2d_fi = 2561,
    write_3d_fi = 2562,
    read_array_2d_ff_transposed = 2563,
    write_array_2d_fi = 2819,
    read_2d_ii = 2820,
    read_2d_if = 3076,
    read_3d_ii = 3332,
    read_3d_if = 3588,
    read_2d_arr_ii = 3844,
    read_2d_arr_if = 4100,
    write_2d_ii = 4356,
    write_3d_ii = 4357,
    read_2d_ui = 4358,
    read_2d_uf = 4614,
    read_3d_ui = 4870,
    read_3d_uf = 5126,
    read_2d_arr_ui = 5382,
    read_2d_arr_uf = 5638,
    write_2d_ui = 5894,
    write_3d_ui = 5895,
    convert_pixel = 5896,
    read8_2d_ff_transposed = 5897,
    write8_2d_fi = 6153,
    write8_array_2d_fi = 6154,
    slot_count = 6155,
  };

  EntryPoint slots[slot_count];
};

}  // namespace pelmo

// All that the library exports.
#pragma GCC visibility push(default)
extern "C" {
extern const pelmo::FunctionTable __FunctionTable_SSE3;
extern const pelmo::FunctionTable __FunctionTable_SSE41;
extern const pelmo::FunctionTable __FunctionTable_AVX10;
extern const pelmo::FunctionTableTransposed __FunctionTableTransposed_SSE3;
extern const pelmo::FunctionTableTransposed __FunctionTableTransposed_SSE41;
extern const pelmo::FunctionTableTransposed __FunctionTableTransposed_AVX10;
}
#pragma GCC visibility pop
