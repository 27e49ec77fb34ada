// Which samplers a block accepts, and which stub answers for each of the others.
#pragma once

#include "frame/trap_stubs.h"
#include "pelmo/sampler.h"
#include "pelmo/signatures.h"

namespace pelmo {
namespace {

enum class BlockKind {
  float_result,    // float coordinates, float pixel
  integer_result,  // float coordinates, integer pixel
  integer_coords,
};

// The stub for the first thing that is wrong with a sampler, or null if nothing is.
constexpr TrapStub* stub_for(BlockKind kind, SamplerIndex sampler) {
  using namespace stub;
  const auto [address_mode, normalized, filter_mode, mip_mode] = sampler;
  const bool linear = filter_mode == FilterMode::linear;
  const bool repeat = address_mode == AddressMode::clamp_repeat;
  const bool mirrored = address_mode == AddressMode::clamp_mirrored_repeat;

  switch (mip_mode) {
    case MipMode::none: break;
    case MipMode::linear: return linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0;
    case MipMode::anisotropic: return anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0;
    default: return unknown_mip_mode;
  }
  switch (filter_mode) {
    case FilterMode::nearest:
    case FilterMode::linear: break;
    case FilterMode::anisotropic: return anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0;
    default: return unknown_filter_mode;
  }
  if (address_mode > AddressMode::clamp_mirrored_repeat) return unknown_address_mode;

  if (kind == BlockKind::integer_coords) {
    if (repeat) return integer_coords_may_not_use_clamp_repeat;
    if (mirrored) return integer_coords_may_not_use_clamp_mirrored_repeat;
    if (normalized) return integer_coords_may_not_use_normalized_coords;
    if (linear) return integer_coords_must_use_nearest_filter_mode;
  }
  if (kind == BlockKind::integer_result && linear) {
    return read_imagei_and_read_imageu_must_use_nearest_filter_mode;
  }
  if (repeat && !normalized) return clamp_repeat_must_use_normalized_coords;
  if (mirrored && !normalized) return clamp_mirrored_repeat_must_use_normalized_coords;
  return nullptr;
}

}  // namespace
}  // namespace pelmo
