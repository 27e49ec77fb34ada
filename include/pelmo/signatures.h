// The signature of every family of entry points.
//
// Arguments follow the platform's C calling convention. Where an argument is only an (x, y) pair,
// the pair fills lanes 0 and 1 of a four-lane vector and the other lanes may hold anything.
//
// In the 32-bit library that means: integers and pointers on the stack, removed by the caller; the
// first three vectors in xmm0 to xmm2 (ymm0 to ymm2 for a Float8) and any others on the stack at
// their natural alignment; results as in the 64-bit library. No MMX register is ever used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pelmo/image.h"
#include "pelmo/vectors.h"

namespace pelmo {

// Single pixels. The two letters are the type of the pixel and the type of the coordinate. A write,
// here and below, stores channel R of each colour.
using ReadFF = Float4(const ImageDescriptor* image, Float4 coord);
using ReadFI = Float4(const ImageDescriptor* image, Int4 coord);
using ReadIF = Int4(const ImageDescriptor* image, Float4 coord);
using ReadII = Int4(const ImageDescriptor* image, Int4 coord);
using ReadUF = Uint4(const ImageDescriptor* image, Float4 coord);
using ReadUI = Uint4(const ImageDescriptor* image, Int4 coord);
using WriteFI = void(const ImageDescriptor* image, Float4 colour, Int4 coord);
using WriteII = void(const ImageDescriptor* image, Int4 colour, Int4 coord);
using WriteUI = void(const ImageDescriptor* image, Uint4 colour, Int4 coord);
using ConvertPixel = void(const float* colour, std::uint8_t* dst, const void* write_constants);

// Four pixels; lane k of `x`, `y` and `z` belongs to pixel k. A read returns four vectors, in xmm0
// to xmm3 (SSE3, SSE41) or in ymm0 and ymm1 (AVX10). These types can name only the first register,
// so call a read through `call_read4`.
//
// An AVX10 read returns with the upper halves of the ymm registers in use, as it must. A caller
// compiled without AVX has to run `vzeroupper` once it has taken the results, as `call_read4` does:
// otherwise its next SSE instruction, and every call after it, pays for two changes of the
// processor's vector state. Without it, a scatter of four-wide reads took 35 ns a pixel instead of
// 4 on a Zen 3 core.
template <class FirstRegister>
using Read4In2D = FirstRegister(const ImageDescriptor* image, Float4 x, Float4 y);
template <class FirstRegister>
using Read4In3D = FirstRegister(const ImageDescriptor* image, Float4 x, Float4 y, Float4 z);
// Stores four consecutive texels of row coord[1] from column coord[0]. Argument k is pixel k
// (pixel-major), or c0 to c3 are channels R, G, B and A (transposed).
using Write4 = void(const ImageDescriptor* image, Float4 c0, Float4 c1, Float4 c2, Float4 c3,
                    Int4 coord);

// An eight-lane argument of the SSE3 and SSE41 builds: 32 bytes on the stack. The 32-bit library
// takes their address instead, because compilers disagree on how to align such a record there.
#ifdef __x86_64__
using Float8InMemory = Float4Pair;
#else
using Float8InMemory = const Float4Pair&;
#endif

// Build each eight-lane argument whole: load it from memory that was written well before, or join
// two halves held in registers. Lanes stored one at a time and then loaded as one vector make the
// load wait until every store has reached the cache. On a Zen 3 core, a scatter of eight-wide
// reads whose arguments were stored lane by lane took 1.9 times as long, in every build; stored in
// two halves, 1.1 times.
//
// Eight pixels; `Lanes` is Float8 for the AVX10 build and Float8InMemory for the others. A read
// fills the 32 floats of `result`, aligned to 16 bytes (AVX10: 32), and returns `result`. In a
// pixel-major write, argument k carries pixel k in its low half and pixel k + 4 in its high half;
// like a four-wide write, it stores consecutive texels of one row.
template <class Lanes>
using Read8 = float*(float* result, const ImageDescriptor* image, Lanes x, Lanes y);
template <class Lanes>
using Write8 = void(const ImageDescriptor* image, Lanes c0, Lanes c1, Lanes c2, Lanes c3,
                    Int4 coord);

// Lines of pixels. Element i of a read lies at origin + step × (start + i). A read writes `count`
// elements rounded up to a multiple of four, to arrays aligned to 16 bytes, and returns 0.
using ReadArray = std::int32_t(const ImageDescriptor* image, std::int32_t start, std::size_t count,
                               float* out, Float4 origin, Float4 step);
using ReadArrayTransposed = std::int32_t(const ImageDescriptor* image, std::int32_t start,
                                         std::size_t count, float* ch0, float* ch1, float* ch2,
                                         float* ch3, Float4 origin, Float4 step);

// Stores `count` texels of row `y` from column `x` on, and returns 1. `colours` is aligned to 16
// bytes and holds four floats for each texel (pixel-major) or one (transposed).
using WriteArray = std::int32_t(const ImageDescriptor* image, std::intptr_t x, std::intptr_t y,
                                std::size_t count, const float* colours);

// Stores nothing and returns 1.
using Write8Array = std::int32_t();

// Ignores its arguments and raises an invalid-instruction trap.
using TrapStub = void();

// One slot of a table: a code address, to be called through the member that suits its family.
union EntryPoint {
  TrapStub* address = nullptr;

  ReadFF* read_ff;
  ReadFI* read_fi;
  ReadIF* read_if;
  ReadII* read_ii;
  ReadUF* read_uf;
  ReadUI* read_ui;
  WriteFI* write_fi;
  WriteII* write_ii;
  WriteUI* write_ui;
  ConvertPixel* convert_pixel;

  Write4* write4;
  Read4In2D<Float4>* read4_2d_sse;
  Read4In2D<Float8>* read4_2d_avx;
  Read4In3D<Float4>* read4_3d_sse;
  Read4In3D<Float8>* read4_3d_avx;
  Read8<Float8InMemory>* read8_sse;
  Read8<Float8>* read8_avx;
  Write8<Float8InMemory>* write8_sse;
  Write8<Float8>* write8_avx;

  ReadArray* read_array;
  ReadArrayTransposed* read_array_transposed;
  WriteArray* write_array;
  Write8Array* write8_array;

  // A cast between function pointers is not a constant expression; choosing a member is.
  constexpr EntryPoint() = default;
  constexpr EntryPoint(TrapStub* code) : address(code) {}
  constexpr EntryPoint(ReadFF* code) : read_ff(code) {}
  constexpr EntryPoint(ReadFI* code) : read_fi(code) {}
  constexpr EntryPoint(ReadIF* code) : read_if(code) {}
  constexpr EntryPoint(ReadII* code) : read_ii(code) {}
  constexpr EntryPoint(ReadUF* code) : read_uf(code) {}
  constexpr EntryPoint(ReadUI* code) : read_ui(code) {}
  constexpr EntryPoint(WriteFI* code) : write_fi(code) {}
  constexpr EntryPoint(WriteII* code) : write_ii(code) {}
  constexpr EntryPoint(WriteUI* code) : write_ui(code) {}
  constexpr EntryPoint(ConvertPixel* code) : convert_pixel(code) {}
  constexpr EntryPoint(Write4* code) : write4(code) {}
  constexpr EntryPoint(Read4In2D<Float4>* code) : read4_2d_sse(code) {}
  constexpr EntryPoint(Read4In2D<Float8>* code) : read4_2d_avx(code) {}
  constexpr EntryPoint(Read4In3D<Float4>* code) : read4_3d_sse(code) {}
  constexpr EntryPoint(Read4In3D<Float8>* code) : read4_3d_avx(code) {}
  constexpr EntryPoint(Read8<Float8InMemory>* code) : read8_sse(code) {}
  constexpr EntryPoint(Read8<Float8>* code) : read8_avx(code) {}
  constexpr EntryPoint(Write8<Float8InMemory>* code) : write8_sse(code) {}
  constexpr EntryPoint(Write8<Float8>* code) : write8_avx(code) {}
  constexpr EntryPoint(ReadArray* code) : read_array(code) {}
  constexpr EntryPoint(ReadArrayTransposed* code) : read_array_transposed(code) {}
  constexpr EntryPoint(WriteArray* code) : write_array(code) {}
  constexpr EntryPoint(Write8Array* code) : write8_array(code) {}
};

static_assert(sizeof(EntryPoint) == sizeof(void*));

}  // namespace pelmo
