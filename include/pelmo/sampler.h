// The sampler index: eight bits that choose a slot within a block of a table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelmo {

enum class AddressMode : std::uint8_t {
  clamp_none,             // the caller keeps every coordinate inside the image
  clamp,                  // clamp to border: a texel outside the image is 0
  clamp_edge,             // the outermost texels go on for ever
  clamp_repeat,           // normalized coordinates only
  clamp_mirrored_repeat,  // normalized coordinates only
};

enum class FilterMode : std::uint8_t { nearest, linear, anisotropic /* illegal */ };

enum class MipMode : std::uint8_t { none, linear /* illegal */, anisotropic /* illegal */ };

// Every index has a slot. The slot of an illegal one holds a stub that traps.
struct SamplerIndex {
  AddressMode address_mode = AddressMode::clamp_none;  // bits 0 to 2
  bool normalized_coords = false;                      // bit 3
  FilterMode filter_mode = FilterMode::nearest;        // bits 4 and 5
  MipMode mip_mode = MipMode::none;                    // bits 6 and 7

  // Decodes the low eight bits of a sampler value.
  static constexpr SamplerIndex from_bits(std::size_t bits) {
    return {AddressMode(bits & 7), (bits & 8) != 0, FilterMode(bits >> 4 & 3),
            MipMode(bits >> 6 & 3)};
  }

  // The slot within a block.
  constexpr std::size_t bits() const {
    return std::size_t(address_mode) | std::size_t(normalized_coords) << 3 |
           std::size_t(filter_mode) << 4 | std::size_t(mip_mode) << 6;
  }
};

}  // namespace pelmo
