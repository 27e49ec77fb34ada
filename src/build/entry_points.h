// Every entry point of a build: a name and a signature around one call.
#pragma once

#include "array/read_array.h"
#include "array/write_array.h"
#include "build/naming.h"
#include "frame/layout.h"
#include "frame/read_linear.h"
#include "frame/read_nearest.h"
#include "frame/write_pixel.h"
#include "simd/registers.h"
#include "wide2d/read4_2d.h"
#include "wide2d/read8_2d.h"
#include "wide2d/write_2d.h"
#include "wide3d/read4_3d.h"

// The tables of this build and of the SSE4.1 build, under names that stay inside the library.
#define PELMO_OWN_TABLE(table) PELMO_JOIN(PELMO_JOIN(pelmo_, PELMO_BUILD), table)
extern "C" {
[[gnu::visibility("hidden")]] extern const pelmo::FunctionTable pelmo_SSE41_pixel_major_table;
[[gnu::visibility(
    "hidden")]] extern const pelmo::FunctionTableTransposed pelmo_SSE41_transposed_table;
[[gnu::visibility("hidden")]] extern const pelmo::FunctionTable PELMO_OWN_TABLE(_pixel_major_table);
[[gnu::visibility("hidden")]] extern const pelmo::FunctionTableTransposed PELMO_OWN_TABLE(
    _transposed_table);
}

namespace pelmo {
namespace {

using Image = const ImageDescriptor*;

// The slot of `sampler` in the block that starts at `block`, worked out as the code is compiled.
template <SamplerIndex sampler, size_t block>
constexpr size_t slot_of = block + sampler.bits();

// A table as it lies in memory. Where the compiler sees a table's initializer it takes a slot from
// there instead, finds the address under another member of the union than the one that the call
// reads, and calls a null pointer.
template <class Table>
const Table& as_loaded(const Table& table) {
  const Table* address = &table;
  asm("" : "+r"(address));
  return *address;
}

// The array read for `sampler` in the tables of a build, in either layout.
template <SamplerIndex sampler, const FunctionTable& table, const FunctionTableTransposed&>
int32_t read_by_slot(Image image, int32_t start, size_t count, Float4 origin, Float4 step,
                     float* out) {
  return as_loaded(table).slots[slot_of<sampler, FunctionTable::read_array_2d_ff>].read_array(
      image, start, count, out, origin, step);
}

template <SamplerIndex sampler, const FunctionTable&, const FunctionTableTransposed& table>
int32_t read_by_slot(Image image, int32_t start, size_t count, Float4 origin, Float4 step,
                     float* ch0, float* ch1, float* ch2, float* ch3) {
  return as_loaded(table)
      .slots[slot_of<sampler, FunctionTableTransposed::read_array_2d_ff_transposed>]
      .read_array_transposed(image, start, count, ch0, ch1, ch2, ch3, origin, step);
}

// The SSE4.1 build's entry point for the same slot.
template <SamplerIndex sampler, class... Channels>
int32_t handed_on(Image image, int32_t start, size_t count, Float4 origin, Float4 step,
                  Channels... out) {
  return read_by_slot<sampler, pelmo_SSE41_pixel_major_table, pelmo_SSE41_transposed_table>(
      image, start, count, origin, step, out...);
}

// Whether this build hands an array read of more than `4 × groups_handed_on` elements on to the
// SSE4.1 build's entry point for the same slot. The shorter lines go on before this is asked (see
// `read_sampled_array`).
// - Walks by whole texels that cross rows, down a column or a diagonal, gain nothing from the
//   wider vectors, and are handed on up to 64 elements. Such walks of 21 to 64 elements took 0.89
//   to 1.14 times that build's time, and handed on 0.94 to 1.07. Walks down a column go a group at
//   a time in both builds, and are handed on at any length: transposes of 512 elements on pitches
//   of 2048 to 8192 took 0.94 to 1.07 times that build's time, and handed on 0.99 to 1.01. So
//   are lines that move less than a 4096th of a texel across, as rotations by 90 degrees computed
//   in double do: in normalized coordinates such rotations of 512 elements took up to 1.2 times
//   that build's time on a Zen 5 core, and handed on at most 1.01.
// - So are nearest lines of six and seven groups in texels that gather their texels, which go as
//   three wide vectors and, of seven, one group alone. Lines of 25 to 28 elements along a row or at
//   30 degrees took 1.03 to 1.12 times that build's time, and handed on 0.99 to 1.03; lines of 21
//   to 24 elements along a row by 0.1 to 1.5 texels or at 30 degrees, pixel-major, 1.06 on average
//   and up to 1.18 on a Zen 5 core, and handed on 1.02 and at most 1.04. A line along a row by
//   whole texels is not gathered, and is faster with the wide vectors. In normalized coordinates,
//   where the addresses cost more, such lines took 0.87 to 1.01 times that build's time, and handed
//   on 0.93 to 1.01. Transposed, so are all nearest lines along a row of six to eight groups:
//   steps of 0.1 to 1.5 texels took up to 1.08 times that build's time, and handed on at most
//   1.04; pixel-major they took at most 1.02.
// - So are nearest lines along a row by one texel of 21 to 24 elements clamped to the edge, which
//   go through the test for a walk before they copy: on a Zen 5 core they took 1.05 to 1.19 times
//   that build's time, and handed on 1.01 to 1.07. Clamped to the border they stay: handed on,
//   they took up to 1.07 times as long transposed.
// - So are nearest walks along a row by two texels or more, and linear ones that start on a texel
//   centre in x and so take one texel an element. Rows by 2, 3 and -2 texels of 24 to 64 elements
//   took up to 1.24 times that build's time nearest, and up to 1.22 linear from centres,
//   transposed; handed on, at most 1.06. Linear rows off the centres, which blend two texels an
//   element, took 0.85 to 1.12 of that build's time (mean 0.93), and handed on 1.00 to 1.04, so
//   they stay. By one texel the wide vectors win.
// - So are nearest lines of up to 64 elements that go paced because their elements lie far apart
//   on a crowded pitch (`paced_apart`), a group at a time in the same four-lane code in both
//   builds, where they are stored transposed. Rotations by 60 to 89 degrees of 24 to 64 elements
//   on pitches of 4096 and 8192 took up to 1.12 times that build's time, and handed on at most
//   1.04. Pixel-major they took up to 1.08 times its time either way, and stay.
// - So are linear lines of up to 64 elements on a crowded pitch whose elements lie about half a
//   page apart or more: 2040 bytes, a little short of the 2048 from which `gather_width` takes
//   them four lanes at a time. On a pitch of 2048, rotations by 85 to 89 degrees, which go in wide
//   batches, took 1.15 to 1.40 times that build's time, and handed on 1.02 or 1.03; on 4096 and
//   8192, rotations by 45 to 89 degrees, which go four lanes at a time, up to 1.12, and handed on
//   up to 1.06. Long lines at 85 to 89 degrees on 2048 went slower four lanes at a time.
// These two hold in normalized coordinates too, where such rotations by 60 and 89 degrees took up
// to 1.27 times that build's time, and handed on at most 1.06.
// So are normalized linear rows of seven groups stored transposed, which go as three wide vectors
// and one group alone: at steps of 0.125 to 1.5 texels from the centres they took 1.03 to 1.06
// times that build's time (geometric means by step, Zen 5; up to 1.08), and off them 0.98 to 1.02;
// handed on, 1.02 either way and at most 1.04.
// Other normalized linear lines along a row stay. On a Zen 5 core, rows of 24 to 56 elements at
// steps of 0.1 to 1.5 texels took 0.78 of that build's time on average and at most 1.03, where
// handed on they took 1.05; rows by 3, -2 and -3 texels off the centres 0.94, and handed on 1.06.
// The rules take a normalized line in texels. Where they name no Zen 5 core, their figures are
// medians of eight or ten processes on a Zen 3 core, and otherwise of three. The tests read the
// pitch, and spare the entry point a frame, which a call to `goes_paced` would not. Longer nearest
// lines that go paced are handed on too, but asked later (see `read_array_apart`).
template <SamplerIndex sampler, Layout layout>
bool hands_on(Image image, size_t count, Float4 origin, Float4 step) {
  constexpr bool texels = !sampler.normalized_coords;
  constexpr bool nearest = sampler.filter_mode == FilterMode::nearest;
  // The rules above name the nearest lines in texels of up to seven groups one kind at a time;
  // here they are told at once. All go on but the rows by one texel or none, which stay unless they
  // step one texel, are clamped to the edge and have at most six groups; the tests below meet only
  // longer nearest lines in texels. So told, nearest lines of 21 to 28 elements took 1.011 times
  // the SSE4.1 build's time rather than 1.023 (geometric means by length, 144 lines each, Zen 5),
  // and rows by one texel of 24 elements clamped to the edge 1.08 rather than 1.14.
  if constexpr (texels && nearest) {
    if (count <= 28) {
      const bool row_by_one_or_none = step[1] == 0 && (step[0] == 0 || magnitude(step[0]) == 1);
      return !row_by_one_or_none ||
             (sampler.address_mode == clamp_edge && step[0] != 0 && count <= 24);
    }
  }
  if constexpr (!texels) {  // the tests below take the line in texels
    origin *= image->size;
    step *= image->size;
  }
  const Float4 whole = to_float(truncate(step));
  const bool whole_texels = (sign_bits(whole == step) & 3) == 3;
  // Down a column, or so nearly that the line moves less than a 4096th of a texel across.
  if (whole[1] == step[1] && step[1] != 0 && magnitude(step[0]) * float(count) < 0x1p-12f) {
    return true;
  }
  if (count > 64) return false;
  const float across = magnitude(step[0]);
  if (whole_texels) {
    const Float4 from_edge = origin - splat<Float4>(0.5f);
    const bool one_texel_each = nearest || (sign_bits(whole_numbers(from_edge)) & 1);
    if (step[1] != 0 || (across >= 2 && one_texel_each)) return true;
    if (nearest && sampler.address_mode == clamp_edge && across == 1 && count <= 24) return true;
    if (texels) return false;
  }
  const double bytes = bytes_apart(step, image->row_pitch);
  if constexpr (nearest) {
    const bool along_a_row = texels && step[1] == 0 && count <= 32;
    return layout == Layout::transposed && (along_a_row || paced_apart(*image, bytes));
  } else {
    const bool seven_groups_along_a_row =
        !texels && layout == Layout::transposed && step[1] == 0 && count > 24 && count <= 28;
    return seven_groups_along_a_row ||
           (crowded_pitch(image->row_pitch) && magnitude(bytes) >= 2040);
  }
}

// An array read, in a function of its own where the build hands short lines on: the entry point
// then has none of its 256-bit code, nor the cleaning of the upper halves that comes with it, and
// makes no call but the last. Its arguments come one by one, so that they arrive in registers and
// no store can seem to touch them.
//
// Here it hands on nearest lines of more than 64 elements that go a group at a time, paced, in the
// same four-lane code as in the SSE4.1 build. On a Zen 3 core, nearest rotations by 50 to 80
// degrees on pitches of 4096 and 8192 took up to 1.27 times that build's time, and handed on 0.99
// to 1.03. The entry point cannot ask this as cheaply: there the call to `goes_paced` needed a
// frame, and with it the lines that it handed on took longer transposed: nearest lines of 2 to 4
// elements up to 1.15 times as long as in that build, and walks down columns of 21 to 64 elements
// up to 1.2 times; without it at most 1.05, and 1.01 on average. Shorter lines are not asked:
// asked for every nearest line, it cost lines of 24 to 64 elements up to 1.19 times their time.
template <SamplerIndex sampler, Layout layout, class... Channels>
[[gnu::noinline, gnu::flatten]] int32_t read_array_apart(Image image, int32_t start, size_t count,
                                                         Float4 origin, Float4 step,
                                                         Channels... out) {
  if constexpr (sampler.filter_mode == FilterMode::nearest) {
    if (count > 64 && goes_paced<sampler>(*image, count, step)) {
      return handed_on<sampler>(image, start, count, origin, step, out...);
    }
  }
  return read_array<sampler>(image, {start, count, origin, step}, Destination<layout>{out...});
}

// The same sampler in texel coordinates.
template <SamplerIndex sampler>
constexpr SamplerIndex in_texel_coords = {sampler.address_mode, false, sampler.filter_mode,
                                          sampler.mip_mode};

// Whether a normalized sampler reads what its twin in texels reads, wherever their coordinates
// agree. The repeat modes have no twin, and the linear twin blends the two rows of a walk one after
// the other, which rounds differently.
template <SamplerIndex sampler>
constexpr bool has_texel_twin = (sampler.normalized_coords &&
                                 sampler.filter_mode == FilterMode::nearest &&
                                 sampler.address_mode != clamp_repeat &&
                                 sampler.address_mode != clamp_mirrored_repeat);

// Whether a normalized line reads as `texels`, the same line in texels, does. The twin of clamp
// to border copies a row where the line steps one texel along it, and does not round each
// element's coordinate as the normalized read does.
template <SamplerIndex sampler>
bool reads_as_twin(const ImageDescriptor& image, Float4 origin, Float4 step, const Line& texels) {
  if (!scales_exactly(image, origin, step)) return false;
  const bool copies_row = texels.step[0] == 1 && texels.step[1] == 0;
  return sampler.address_mode != clamp || !copies_row || copies_own_texels(texels);
}

// An array read in either layout, as the entry point for `sampler` makes it. Where the build hands
// lines on, the short ones (see `groups_handed_on`) go first, on the path that the compiler lays
// out straight, and the image is not read for them: a call for no elements may pass any pointer at
// all. On a Zen 5 core, lines of 1 to 8 elements then took 1.005 to 1.009 times the SSE4.1 build's
// time (geometric means by length, 288 lines each), where they had taken 1.010 to 1.016 after a
// branch, and 2 of them more than 1.05 times, where 66 had.
template <SamplerIndex sampler, Layout layout, class... Channels>
int32_t read_sampled_array(Image image, int32_t start, size_t count, Float4 origin, Float4 step,
                           Channels... out) {
  if constexpr (groups_handed_on > 0) {
    if (count <= 4 * groups_handed_on) [[likely]] {
      return handed_on<sampler>(image, start, count, origin, step, out...);
    }
    return hands_on<sampler, layout>(image, count, origin, step)
               ? handed_on<sampler>(image, start, count, origin, step, out...)
               : read_array_apart<sampler, layout>(image, start, count, origin, step, out...);
  } else {
    return read_array<sampler>(image, {start, count, origin, step}, Destination<layout>{out...});
  }
}

// The same, in a function of its own.
template <SamplerIndex sampler, Layout layout, class... Channels>
[[gnu::noinline, gnu::flatten]] int32_t read_sampled_apart(Image image, int32_t start, size_t count,
                                                           Float4 origin, Float4 step,
                                                           Channels... out) {
  return read_sampled_array<sampler, layout>(image, start, count, origin, step, out...);
}

// A normalized line scaled by the image's extents.
inline Line scaled_to_texels(const ImageDescriptor& image, const Line& line) {
  const Float4 size = shuffle<0, 1, 0, 1>(image.size);
  return {line.start, line.count, line.origin * size, line.step * size};
}

// A line in texels, read as the entry point for `twin` reads it. Where the build hands lines on,
// that entry point only chooses whether to, and the choice is made here, in a function of its own,
// so that a line jumps through one table at most. For twenty minutes or more on a Zen 5 core, in
// every process, normalized nearest lines of 16 to 64 elements clamped to the edge, pixel-major,
// took up to 2.4 times as long as in texels through this build's table and then the SSE4.1 build's
// (geometric means 1.10 to 1.42), and this way at most 1.19 times (1.04 to 1.10); an hour later
// the two ways took the same time. Elsewhere the entry point holds the whole read, which is not
// copied here (see below).
template <SamplerIndex twin, Layout layout, class... Channels>
int32_t read_in_texels(Image image, const Line& texels, Channels... out) {
  if constexpr (groups_handed_on > 0) {
    return read_sampled_apart<twin, layout>(image, texels.start, texels.count, texels.origin,
                                            texels.step, out...);
  } else {
    return read_by_slot<twin, PELMO_OWN_TABLE(_pixel_major_table),
                        PELMO_OWN_TABLE(_transposed_table)>(image, texels.start, texels.count,
                                                            texels.origin, texels.step, out...);
  }
}

// A normalized nearest line, gathered by `gather_few_groups` in a function of its own. Its
// arguments come one by one: a line passed whole went to the stack a field at a time and came back
// a vector at a time, and lines of 12 elements took up to 1.9 times as long as four-wide; with a
// transposed destination passed whole, lines of 8 elements took 2.2 times as long.
template <SamplerIndex sampler, Layout layout, class... Channels>
[[gnu::noinline, gnu::flatten]] int32_t gather_few_groups_apart(Image image, int32_t start,
                                                                size_t count, Float4 origin,
                                                                Float4 step, Channels... out) {
  const Line line = {start, count, shuffle<0, 1, 0, 1>(origin), shuffle<0, 1, 0, 1>(step)};
  gather_few_groups<sampler>(*image, line, Destination<layout>{out...});
  return 0;
}

// Whether a normalized nearest line goes to `gather_few_groups`: a line of two to six groups whose
// element numbers floats hold, but a row by one texel, which the four-wide read takes four texels
// at a time, and a diagonal of six groups by whole texels, which the twin walks. Gathered, such
// diagonals took 1.03 to 1.10 times as long as through the twins on a pitch of 8192, and those of
// five groups 0.86 to 0.92 of their time.
inline bool gathers_few_groups(const ImageDescriptor& image, const Line& line) {
  const size_t groups = line.group_count();
  if (groups < 2 || groups > 6 || !numbers_exact(line)) return false;
  if (steps_one_texel_along_a_row(image, line)) return false;
  const Float4 step = scaled_to_texels(image, line).step;
  return groups < 6 || (sign_bits(whole_numbers(step) & (step != 0.0f)) & 3) != 3;
}

// A normalized nearest line, other than a row copy: gathered if `gathers_few_groups` says so;
// four-wide if short (see `is_short_line`); else, if it scales to texels exactly, the line in
// texels as its own entry point reads it, which takes every path of that sampler at its speed; else
// the normalized read out of line.
//
// On a Zen 5 core, against the four-wide read, lines of 8 elements took 0.92 to 0.94 of the time
// and of 12 elements 0.85 (geometric means by build); against the twins, lines of 16 elements 0.84
// to 0.86, among them whole diagonals 0.75 to 0.80 and rows by two and three texels clamped to the
// edge 0.76, and lines of 20 and 24 elements 0.80 and 0.85. Gathered up to eight groups, diagonals
// of 28 and 32 elements took 1.08 and 1.17 times as long as through the twins. Short lines
// four-wide took 0.48 to 0.89 of the time of the same lines in texels, where on to texels they
// took 1.14 to 1.16. With the texel read inlined into the normalized entry point, rows by one
// texel clamped to the border took up to 1.6 times as long as in texels, and with a copy of the
// texel entry point's code up to 1.4 times.
template <SamplerIndex sampler, Layout layout, class... Channels>
int32_t read_as_twin(Image image, int32_t start, size_t count, Float4 origin, Float4 step,
                     Channels... out) {
  const Line line = {start, count, shuffle<0, 1, 0, 1>(origin), shuffle<0, 1, 0, 1>(step)};
  if (gathers_few_groups(*image, line)) {
    return gather_few_groups_apart<sampler, layout>(image, start, count, origin, step, out...);
  }
  if (is_short_line<sampler>(line)) {
    read_four_wide<sampler>(*image, line, Destination<layout>{out...}, {0, line.group_count()});
    return 0;
  }
  const Line texels = scaled_to_texels(*image, line);
  return reads_as_twin<sampler>(*image, origin, step, texels)
             ? read_in_texels<in_texel_coords<sampler>, layout>(image, texels, out...)
             : read_sampled_apart<sampler, layout>(image, line.start, line.count, origin, step,
                                                   out...);
}

// The same, in a function of its own.
template <SamplerIndex sampler, Layout layout, class... Channels>
[[gnu::noinline]] int32_t read_as_twin_apart(Image image, int32_t start, size_t count,
                                             Float4 origin, Float4 step, Channels... out) {
  return read_as_twin<sampler, layout>(image, start, count, origin, step, out...);
}

// A normalized nearest line of more than two groups that steps one texel along a row, in a function
// of its own: a copy where `copy_row_inside` takes it. On a Zen 5 core such rows of 12, 16 and 20
// elements took 0.87, 0.71 and 0.72 of the time that they took four-wide or in texels, of 64 and
// 512 elements 0.92 and 0.94, and none took more than 1.2 times as long as in texels, where before
// they took up to 1.56 times. Rows of two groups stay four-wide: copied, rows of 8 elements took up
// to 1.44 times as long. The other lines of three groups pay for the test: 1.02 times as long. With
// the copy in the entry point, its registers made it save three of its own for every line, and
// lines of 4 to 8 elements of every other step took 1.08 to 1.13 times as long. The rows that it
// does not copy go on out of line: with the gather of `read_as_twin` in this function, the copies
// of 12 elements took 1.04 to 1.08 times as long.
template <SamplerIndex sampler, Layout layout, class... Channels>
[[gnu::noinline]] int32_t read_row_apart(Image image, int32_t start, size_t count, Float4 origin,
                                         Float4 step, Channels... out) {
  const Line line = {start, count, shuffle<0, 1, 0, 1>(origin), shuffle<0, 1, 0, 1>(step)};
  if (numbers_exact(line) && scales_exactly(*image, origin, step) &&
      copy_row_inside(*image, scaled_to_texels(*image, line), Destination<layout>{out...})) {
    return 0;
  }
  return read_as_twin_apart<sampler, layout>(image, start, count, origin, step, out...);
}

// An array read, as its entry point makes it. The entry point only chooses, and needs no frame.
template <SamplerIndex sampler, Layout layout, class... Channels>
int32_t read_whole_array(Image image, int32_t start, size_t count, Float4 origin, Float4 step,
                         Channels... out) {
  if constexpr (has_texel_twin<sampler>) {
    if (count == 0) return 0;
    if (count > 8 && step[0] * image->size[0] == 1 && step[1] == 0) {  // more than two groups
      return read_row_apart<sampler, layout>(image, start, count, origin, step, out...);
    }
    return read_as_twin<sampler, layout>(image, start, count, origin, step, out...);
  } else {
    return read_sampled_array<sampler, layout>(image, start, count, origin, step, out...);
  }
}

// The operations on several pixels that have the same signature in both layouts.
#define PELMO_MULTI_PIXEL_ENTRY_POINTS(layout)                                                    \
  PELMO_FAMILY(read4_2d_ff, layout, float_result, PELMO_IN_REGISTERS,                             \
               (Image image, Float4 x, Float4 y),                                                 \
               return_in_registers(four_pixels<Layout::layout>(read4_2d<sampler>(*image, x, y)))) \
  PELMO_FAMILY(                                                                                   \
      read4_3d_ff, layout, float_result, PELMO_IN_REGISTERS,                                      \
      (Image image, Float4 x, Float4 y, Float4 z),                                                \
      return_in_registers(four_pixels<Layout::layout>(read4_3d<sampler>(*image, x, y, z))))       \
  PELMO_FAMILY(read8_2d_ff, layout, float_result, float*,                                         \
               (float* result, Image image, EightLanes x, EightLanes y),                          \
               read8_2d<sampler, Layout::layout>(result, *image, x, y))                           \
  PELMO_ENTRY_POINT(write4_2d_fi_clamp_none, layout, void,                                        \
                    (Image image, Float4 c0, Float4 c1, Float4 c2, Float4 c3, Int4 coord),        \
                    write4_2d<Layout::layout>(*image, c0, c1, c2, c3, coord))                     \
  PELMO_ENTRY_POINT(                                                                              \
      write8_2d_fi_clamp_none, layout, void,                                                      \
      (Image image, EightLanes c0, EightLanes c1, EightLanes c2, EightLanes c3, Int4 coord),      \
      write8_2d<Layout::layout>(*image, c0, c1, c2, c3, coord))                                   \
  PELMO_ENTRY_POINT(                                                                              \
      write_array_2d_fi_clamp_none, layout, int32_t,                                              \
      (Image image, std::intptr_t x, std::intptr_t y, size_t count, const float* colours),        \
      write_array<Layout::layout>(*image, x, y, count, {colours}))                                \
  PELMO_ENTRY_POINT(write8_array_2d_fi_clamp_none, layout, int32_t, (), 1)

namespace pixel_major {

PELMO_MULTI_PIXEL_ENTRY_POINTS(pixel_major)

PELMO_FAMILY(read_array_2d_ff, pixel_major, float_result, int32_t,
             (Image image, int32_t start, size_t count, float* out, Float4 origin, Float4 step),
             read_whole_array<sampler, Layout::pixel_major>(image, start, count, origin, step, out))

// Like this layout's `write8_array_2d_fi`, this one stands in no table.
PELMO_ENTRY_POINT(read_2d_ff_unnormalized_linear_clamp_edge, pixel_major, Float4,
                  (Image image, Float4 coord),
                  read_linear<Shape::image_2d, SamplerIndex{clamp_edge, false, FilterMode::linear}>(
                      *image, coord))

}  // namespace pixel_major

namespace transposed {

PELMO_MULTI_PIXEL_ENTRY_POINTS(transposed)

PELMO_FAMILY(read_array_2d_ff, transposed, float_result, int32_t,
             (Image image, int32_t start, size_t count, float* ch0, float* ch1, float* ch2,
              float* ch3, Float4 origin, Float4 step),
             read_whole_array<sampler, Layout::transposed>(image, start, count, origin, step, ch0,
                                                           ch1, ch2, ch3))

// A single pixel has no layout; its entry points just live in the transposed table.
#define PELMO_SAMPLED_READS(family, samplers, shape)                              \
  PELMO_FAMILY(family, transposed, samplers, Float4, (Image image, Float4 coord), \
               read_sampled<Shape::shape, sampler>(*image, coord))

#define PELMO_NEAREST_READS(family, samplers, shape, Pixel, Coord)              \
  PELMO_FAMILY(family, transposed, samplers, Pixel, (Image image, Coord coord), \
               read_nearest<Pixel, Shape::shape, sampler>(*image, coord))

#define PELMO_WRITE(name, shape, Colour, Stored)                                      \
  PELMO_ENTRY_POINT(name, transposed, void, (Image image, Colour colour, Int4 coord), \
                    write_pixel<Shape::shape>(*image, Stored(colour), coord))

PELMO_SAMPLED_READS(read_1d_ff, linear_clamp, image_1d)
PELMO_SAMPLED_READS(read_2d_ff, float_result, image_2d)
PELMO_SAMPLED_READS(read_3d_ff, float_result, image_3d)
PELMO_SAMPLED_READS(read_1d_arr_ff, linear_clamp, array_1d)
PELMO_SAMPLED_READS(read_2d_arr_ff, float_result, array_2d)

PELMO_NEAREST_READS(read_2d_if, integer_result, image_2d, Int4, Float4)
PELMO_NEAREST_READS(read_2d_uf, integer_result, image_2d, Uint4, Float4)
PELMO_NEAREST_READS(read_3d_if, integer_result, image_3d, Int4, Float4)
PELMO_NEAREST_READS(read_3d_uf, integer_result, image_3d, Uint4, Float4)
PELMO_NEAREST_READS(read_2d_arr_if, integer_result, array_2d, Int4, Float4)
PELMO_NEAREST_READS(read_2d_arr_uf, integer_result, array_2d, Uint4, Float4)

PELMO_NEAREST_READS(read_2d_fi, integer_coords, image_2d, Float4, Int4)
PELMO_NEAREST_READS(read_2d_ii, integer_coords, image_2d, Int4, Int4)
PELMO_NEAREST_READS(read_2d_ui, integer_coords, image_2d, Uint4, Int4)
PELMO_NEAREST_READS(read_3d_fi, integer_coords, image_3d, Float4, Int4)
PELMO_NEAREST_READS(read_3d_ii, integer_coords, image_3d, Int4, Int4)
PELMO_NEAREST_READS(read_3d_ui, integer_coords, image_3d, Uint4, Int4)
PELMO_NEAREST_READS(read_2d_arr_fi, integer_coords, array_2d, Float4, Int4)
PELMO_NEAREST_READS(read_2d_arr_ii, integer_coords, array_2d, Int4, Int4)
PELMO_NEAREST_READS(read_2d_arr_ui, integer_coords, array_2d, Uint4, Int4)

PELMO_WRITE(write_2d_fi_clamp_none, image_2d, Float4, Float4)
PELMO_WRITE(write_2d_ii_clamp_none, image_2d, Int4, Int4)
PELMO_WRITE(write_2d_ui_clamp_none, image_2d, Uint4, Int4)
PELMO_WRITE(write_3d_fi_clamp_none, image_3d, Float4, Float4)
PELMO_WRITE(write_3d_ii_clamp_none, image_3d, Int4, Int4)
PELMO_WRITE(write_3d_ui_clamp_none, image_3d, Uint4, Int4)

PELMO_ENTRY_POINT(convert_pixel, transposed, void,
                  (const float* colour, Byte* dst, const void* constants),
                  convert_colour(colour, dst, constants))

}  // namespace transposed

}  // namespace
}  // namespace pelmo
