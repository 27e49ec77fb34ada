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

// In normalized coordinates every path gives what the four-wide read gives, so a line of a few
// groups whose element numbers floats hold goes to that read at once, with no test for a walk.
// Lines of 1 to 4 elements then took 0.77 to 0.78 of the time of the same lines in texels, against
// 1.20 to 1.21 tested, and lines of 8 elements 0.95 to 0.97 against 1.15 to 1.16 (geometric means
// over a catalogue of lines on a Zen 5 core). Nearest lines clamped to the border, which had tested
// for a copy and a walk first, went from 1.17 times their texel twins (up to 2.05) to 0.55 (at most
// 0.83). A third group took 1.05 times as long linear, and nearest 0.83 of its time clamped to the
// border and 0.91 clamped to the edge; a fourth gained less, and some lines it slowed by 1.17.
template <SamplerIndex sampler>
constexpr size_t short_line_groups = sampler.filter_mode == FilterMode::nearest ? 3 : 2;

// Whether a line goes to the four-wide read at once, as a short normalized line does.
template <SamplerIndex sampler>
bool is_short_line(const Line& line) {
  return sampler.normalized_coords && line.group_count() <= short_line_groups<sampler> &&
         numbers_exact(line);
}

// Whether a normalized line steps one texel along a row, where the four-wide read loads each
// group's four texels at once.
inline bool steps_one_texel_along_a_row(const ImageDescriptor& image, const Line& line) {
  return line.step[1] == 0 && line.step[0] * image.size[0] == 1;
}

// A normalized nearest line of a few groups, each read as the four-wide read reads it. Four groups
// at a time are addressed before any of their texels is fetched, as in the group loop's gathers,
// so that the loads of one group need not wait for the addresses of the next: in every build and
// layout, lines of 12 elements then took 0.85 of the time that the four-wide read took (Zen 5).
// Groups that the gather declines, under clamp to the border, go four-wide.
template <SamplerIndex sampler, Layout layout>
void gather_few_groups(const ImageDescriptor& image, const Line& line,
                       const Destination<layout>& out) {
  GroupCursor cursor(image, line);
  gather_ahead<Float4, 4>(NearestGather<sampler>{plane_of(image)}, cursor, out);
  read_four_wide<sampler>(image, line, out, {cursor.group(), line.group_count()});
}

// `image` comes by pointer because a call for no elements may pass any pointer at all.
template <SamplerIndex sampler, Layout layout>
int32_t read_array(const ImageDescriptor* image, Line line, const Destination<layout>& out) {
  if (line.group_count() == 0) return 0;

  // The upper lanes hold whatever the caller left there, which could slow the arithmetic.
  line.origin = shuffle<0, 1, 0, 1>(line.origin);
  line.step = shuffle<0, 1, 0, 1>(line.step);

  if (is_short_line<sampler>(line)) {
    read_four_wide<sampler>(*image, line, out, {0, line.group_count()});
    return 0;
  }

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
