// The stubs that fill the slots of illegal samplers. A stub's name is its whole diagnostic.
#pragma once

namespace pelmo {
namespace {
namespace stub {

// PELMO_TRAP_STUB(unknown_mip_mode) defines the symbol __illegal_sampler_mode__unknown_mip_mode.
// Asking for the frame address opens a standard frame, which any backtrace can walk.
#define PELMO_TRAP_STUB(reason)                           \
  void reason() asm("__illegal_sampler_mode__" #reason);  \
  void reason() {                                         \
    asm volatile("" : : "r"(__builtin_frame_address(0))); \
    __builtin_trap();                                     \
  }

PELMO_TRAP_STUB(linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0)
PELMO_TRAP_STUB(anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0)
PELMO_TRAP_STUB(unknown_mip_mode)
PELMO_TRAP_STUB(anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0)
PELMO_TRAP_STUB(unknown_filter_mode)
PELMO_TRAP_STUB(unknown_address_mode)
PELMO_TRAP_STUB(clamp_repeat_must_use_normalized_coords)
PELMO_TRAP_STUB(clamp_mirrored_repeat_must_use_normalized_coords)
PELMO_TRAP_STUB(integer_coords_may_not_use_clamp_repeat)
PELMO_TRAP_STUB(integer_coords_may_not_use_clamp_mirrored_repeat)
PELMO_TRAP_STUB(integer_coords_may_not_use_normalized_coords)
PELMO_TRAP_STUB(integer_coords_must_use_nearest_filter_mode)
PELMO_TRAP_STUB(read_imagei_and_read_imageu_must_use_nearest_filter_mode)

#undef PELMO_TRAP_STUB

}  // namespace stub
}  // namespace
}  // namespace pelmo
