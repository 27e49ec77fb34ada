// The library's one source file, compiled once for each build: it fills that build's two tables.
// All of it happens at compile time, so loading the library only relocates addresses.

#include "pelmo/tables.h"

#include "build/entry_points.h"
#include "build/naming.h"
#include "frame/slot_rules.h"

namespace pelmo {
namespace {

using enum BlockKind;

template <size_t count>
constexpr void place_members(EntryPoint* block, const Member (&members)[count]) {
  for (const Member& member : members) block[member.sampler.bits()] = member.entry_point;
}

template <size_t count>
constexpr void fill_block(EntryPoint* block, BlockKind kind, const Member (&members)[count]) {
  for (size_t bits = 0; bits < block_size; ++bits) {
    block[bits] = stub_for(kind, SamplerIndex::from_bits(bits));
  }
  place_members(block, members);
}

constexpr FunctionTable pixel_major_table() {
  using namespace pixel_major;
  using Slot = FunctionTable::Slot;
  FunctionTable table;
  EntryPoint* const slots = table.slots;

  fill_block(slots + Slot::read4_2d_ff, float_result, read4_2d_ff);
  fill_block(slots + Slot::read4_3d_ff, float_result, read4_3d_ff);
  fill_block(slots + Slot::read8_2d_ff, float_result, read8_2d_ff);
  fill_block(slots + Slot::read_array_2d_ff, float_result, read_array_2d_ff);

  slots[Slot::write4_2d_fi] = write4_2d_fi_clamp_none;
  slots[Slot::write8_2d_fi] = write8_2d_fi_clamp_none;
  slots[Slot::write_array_2d_fi] = write_array_2d_fi_clamp_none;
  return table;
}

constexpr FunctionTableTransposed transposed_table() {
  using namespace transposed;
  using Slot = FunctionTableTransposed::Slot;
  FunctionTableTransposed table;
  EntryPoint* const slots = table.slots;

  fill_block(slots + Slot::read_2d_ff, float_result, read_2d_ff);
  fill_block(slots + Slot::read_3d_ff, float_result, read_3d_ff);
  fill_block(slots + Slot::read_2d_arr_ff, float_result, read_2d_arr_ff);

  // A 1D image is a 2D image of one row, except that linear clamp to border must not blend rows.
  fill_block(slots + Slot::read_1d_ff, float_result, read_2d_ff);
  place_members(slots + Slot::read_1d_ff, read_1d_ff);
  fill_block(slots + Slot::read_1d_arr_ff, float_result, read_2d_arr_ff);
  place_members(slots + Slot::read_1d_arr_ff, read_1d_arr_ff);

  fill_block(slots + Slot::read_2d_if, integer_result, read_2d_if);
  fill_block(slots + Slot::read_2d_uf, integer_result, read_2d_uf);
  fill_block(slots + Slot::read_3d_if, integer_result, read_3d_if);
  fill_block(slots + Slot::read_3d_uf, integer_result, read_3d_uf);
  fill_block(slots + Slot::read_2d_arr_if, integer_result, read_2d_arr_if);
  fill_block(slots + Slot::read_2d_arr_uf, integer_result, read_2d_arr_uf);

  fill_block(slots + Slot::read_2d_fi, integer_coords, read_2d_fi);
  fill_block(slots + Slot::read_2d_ii, integer_coords, read_2d_ii);
  fill_block(slots + Slot::read_2d_ui, integer_coords, read_2d_ui);
  fill_block(slots + Slot::read_3d_fi, integer_coords, read_3d_fi);
  fill_block(slots + Slot::read_3d_ii, integer_coords, read_3d_ii);
  fill_block(slots + Slot::read_3d_ui, integer_coords, read_3d_ui);
  fill_block(slots + Slot::read_2d_arr_fi, integer_coords, read_2d_arr_fi);
  fill_block(slots + Slot::read_2d_arr_ii, integer_coords, read_2d_arr_ii);
  fill_block(slots + Slot::read_2d_arr_ui, integer_coords, read_2d_arr_ui);

  fill_block(slots + Slot::read4_2d_ff_transposed, float_result, read4_2d_ff);
  fill_block(slots + Slot::read4_3d_ff_transposed, float_result, read4_3d_ff);
  fill_block(slots + Slot::read8_2d_ff_transposed, float_result, read8_2d_ff);
  fill_block(slots + Slot::read_array_2d_ff_transposed, float_result, read_array_2d_ff);

  slots[Slot::write_2d_fi] = write_2d_fi_clamp_none;
  slots[Slot::write_2d_ii] = write_2d_ii_clamp_none;
  slots[Slot::write_2d_ui] = write_2d_ui_clamp_none;
  slots[Slot::write_3d_fi] = write_3d_fi_clamp_none;
  slots[Slot::write_3d_ii] = write_3d_ii_clamp_none;
  slots[Slot::write_3d_ui] = write_3d_ui_clamp_none;
  slots[Slot::convert_pixel] = convert_pixel;
  slots[Slot::write4_2d_fi] = write4_2d_fi_clamp_none;
  slots[Slot::write8_2d_fi] = write8_2d_fi_clamp_none;
  slots[Slot::write_array_2d_fi] = write_array_2d_fi_clamp_none;
  slots[Slot::write8_array_2d_fi] = write8_array_2d_fi_clamp_none;
  return table;
}

}  // namespace
}  // namespace pelmo

// For example __FunctionTable_AVX10 and __FunctionTableTransposed_AVX10.
constinit const pelmo::FunctionTable PELMO_JOIN(__FunctionTable_,
                                                PELMO_BUILD) = pelmo::pixel_major_table();
constinit const pelmo::FunctionTableTransposed PELMO_JOIN(__FunctionTableTransposed_,
                                                          PELMO_BUILD) = pelmo::transposed_table();

// Each build's tables also go by the names that its entry points and the AVX build use to reach
// them, as pelmo_SSE41_pixel_major_table, say.
extern "C" {
[[gnu::alias("__FunctionTable_" PELMO_STRING(
    PELMO_BUILD))]] extern const pelmo::FunctionTable PELMO_OWN_TABLE(_pixel_major_table);
[[gnu::alias("__FunctionTableTransposed_" PELMO_STRING(
    PELMO_BUILD))]] extern const pelmo::FunctionTableTransposed PELMO_OWN_TABLE(_transposed_table);
}

// Each build's code starts on a page of its own, so that where it lies within a page does not move
// with the size of the builds linked before it, and a change to one build leaves the others' code
// as it lay. The speed of a short call can hang on where its code lies.
asm(".pushsection .text\n.p2align 12\n.popsection");
