// The three records that a runtime fills and the library only reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pelmo/vectors.h"

namespace pelmo {

// An entry of a constant block that the library never reads: it may hold anything.
struct alignas(16) SpareEntry {
  std::uint8_t bytes[16];
};

// The constants of the reads, preset to the values that the library expects. A descriptor points
// at `anchor`, not at the start of the block.
struct ReadConstants {
  Float4 unorm_scale = {1.0f / 255, 1.0f / 255, 1.0f / 255, 1.0f / 255};
  SpareEntry entries_1_to_6[6] = {};
  SpareEntry anchor = {};
  SpareEntry entry_8 = {};
  Int4 word_mask = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  Float4 half_texel = {0.5f, 0.5f, 0.5f, 0.5f};
  SpareEntry entries_11_to_12[2] = {};
  Float4 unit_step = {1, 1, 1, 1};
  Float4 round_limit = {0x1p23f, 0x1p23f, 0x1p23f, 0x1p23f};
  SpareEntry entries_15_to_18[4] = {};
  Int4 lane_ramp = {0, 1, 2, 3};
  SpareEntry entries_20_to_22[3] = {};
  Float4 group_advance = {4, 4, 4, 4};
};

// The constants of the writes, preset likewise. The array reads use `abs_mask`.
struct WriteConstants {
  Float4 unorm_max = {255, 255, 255, 255};
  SpareEntry entries_1_to_4[4] = {};
  Float4 upper_clamp = {1, 1, 1, 1};
  SpareEntry entry_6 = {};
  SpareEntry anchor = {};
  SpareEntry entries_8_to_16[9] = {};
  Int4 abs_mask = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
};

// One image of one-byte texels. Lane 0 of a vector is x, lane 1 is y, and lane 2 is z or the array
// layer. A 1D image is an image of one row. Extents lie in [1, 2^24), pitches in [0, 2^32).
struct ImageDescriptor {
  Int4 max_index;               // the extent of each axis, less one
  Float4 size;                  // the extent of each axis
  std::int64_t row_pitch;       // bytes from one row to the next
  std::int64_t slice_pitch;     // bytes from one slice or layer to the next
  std::uint8_t* data;           // texel (0, 0, 0), at any alignment
  const void* read_constants;   // &ReadConstants::anchor
  const void* write_constants;  // &WriteConstants::anchor
};

inline constexpr std::size_t anchor_offset = 0x70;

static_assert(alignof(ReadConstants) == 16 && sizeof(ReadConstants) == 24 * sizeof(SpareEntry));
static_assert(offsetof(ReadConstants, anchor) == anchor_offset);
static_assert(offsetof(ReadConstants, unorm_scale) == anchor_offset - 0x70);
static_assert(offsetof(ReadConstants, word_mask) == anchor_offset + 0x20);
static_assert(offsetof(ReadConstants, half_texel) == anchor_offset + 0x30);
static_assert(offsetof(ReadConstants, unit_step) == anchor_offset + 0x60);
static_assert(offsetof(ReadConstants, round_limit) == anchor_offset + 0x70);
static_assert(offsetof(ReadConstants, lane_ramp) == anchor_offset + 0xC0);
static_assert(offsetof(ReadConstants, group_advance) == anchor_offset + 0x100);

static_assert(alignof(WriteConstants) == 16 && sizeof(WriteConstants) == 18 * sizeof(SpareEntry));
static_assert(offsetof(WriteConstants, anchor) == anchor_offset);
static_assert(offsetof(WriteConstants, unorm_max) == anchor_offset - 0x70);
static_assert(offsetof(WriteConstants, upper_clamp) == anchor_offset - 0x20);
static_assert(offsetof(WriteConstants, abs_mask) == anchor_offset + 0xA0);

static_assert(alignof(ImageDescriptor) == 16);
static_assert(offsetof(ImageDescriptor, max_index) == 0x00);
static_assert(offsetof(ImageDescriptor, size) == 0x10);
static_assert(offsetof(ImageDescriptor, row_pitch) == 0x20);
static_assert(offsetof(ImageDescriptor, slice_pitch) == 0x28);
static_assert(offsetof(ImageDescriptor, data) == 0x30);
static_assert(offsetof(ImageDescriptor, read_constants) == (sizeof(void*) == 8 ? 0x38 : 0x34));
static_assert(offsetof(ImageDescriptor, write_constants) == (sizeof(void*) == 8 ? 0x40 : 0x38));

}  // namespace pelmo
