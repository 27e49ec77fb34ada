// Any number of pixels along a line: which samplers have paths of their own.
#pragma once

#include "array/exact_walks.h"
#include "array/group_loop.h"
#include "array/integer_step_runs.h"
#include "array/line.h"
#include "array/nearest_row.h"
#include "frame/layout.h"

namespace pelmo {
namespace {

// `image` comes by pointer because a call for no elements may pass any pointer at all.
template <SamplerIndex sampler, Layout layout>
int32_t read_array(const ImageDescriptor* image, Line line, const Destination<layout>& out) {
  if (line.group_count() == 0) return 0;

  // The upper lanes hold whatever the caller left there, which could slow the arithmetic.
  line.origin = shuffle<0, 1, 0, 1>(line.origin);
  line.step = shuffle<0, 1, 0, 1>(line.step);

  constexpr AddressMode mode = sampler.address_mode;
  constexpr bool linear = sampler.filter_mode == FilterMode::linear;
  if constexpr (!linear && mode == clamp) {
    read_nearest_clamp_array<sampler>(*image, line, out);
  } else if constexpr (linear && !sampler.normalized_coords && mode != clamp_none) {
    integer_step_run<sampler>(*image, line, out);
  } else {
    constexpr bool walks_apply = mode != clamp_repeat && mode != clamp_mirrored_repeat;
    if constexpr (walks_apply && linear) {
      if (read_exact_walk<sampler>(*image, line, out)) return 0;
    } else if constexpr (walks_apply) {
      if (read_nearest_walk<sampler>(*image, line, out)) return 0;
    }
    group_loop<sampler>(*image, line, out);
  }
  return 0;
}

}  // namespace
}  // namespace pelmo
