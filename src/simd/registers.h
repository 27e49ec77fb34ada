// How this build holds, receives and returns values that are wider than four lanes.
#pragma once

#include "pelmo/signatures.h"
#include "simd/bytes.h"
#include "simd/vector.h"
#include "simd/wide.h"

namespace pelmo {
namespace {

// FourVectors      four four-lane vectors r0 to r3
// spread(v)        r_k is lane k of `v`, four times over
// repeat(v)        every r_k is `v`
// store_spread     stores each lane of a vector four times over
// store_spread_by_twos  the same for one group, in fewer and wider stores where the build has them
// groups_handed_on the longest array read, in groups, that the build leaves to the SSE4.1 build
// EightLanes       an eight-lane argument, with `low_half` and `high_half`
// Paired           a Wide vector in the lane order that `store_spread` takes best, made by
//                  `pair_up` from one group, `pair_groups` from two and `load_paired` from
//                  consecutive bytes
// Spread           with AVX, eight values already spread, as `load_spread` makes them from bytes
//
// `return_in_registers` leaves r0 to r3 in the first vector registers and gives back the first of
// them, which the entry point must return at once. The empty asm statement pins the others, and a
// plain epilogue touches no vector register. A call after it would lose them: the compiler keeps
// only the first one across it, and clears the upper halves before it. The build turns
// -fzero-call-used-regs off, and such an entry point declares its result as PELMO_IN_REGISTERS,
// which opts it out of the instrumentation that calls out on the way back:
// - -finstrument-functions, or Clang's -finstrument-functions-after-inlining, calls an exit hook;
//   the first does so, in both compilers, for each inlined function as well, so
//   `return_in_registers` opts out too;
// - thread sanitizing calls __tsan_func_exit. GCC leaves that out under `no_sanitize("thread")`;
//   Clang keeps it there for its stack traces, and leaves it out only under
//   `disable_sanitizer_instrumentation`, which turns off every sanitizer in the function. Clang 13
//   lacks that and gets `no_sanitize`, under which only r0 is safe: with AVX the vzeroupper before
//   the call clears r3, and without AVX the call may overwrite any of r1 to r3;
// - address sanitizing may free a fake stack frame;
// - Clang's -fxray-instrument leaves room at each return for a jump to a handler, which keeps only
//   the first two registers, and only their lower halves.
// So the sanitizers check no memory access of a four-wide read, except in what GCC then declines to
// inline into it. Each attribute is named only where the compiler knows it.
#if __has_attribute(disable_sanitizer_instrumentation)
#define PELMO_NOT_SANITIZED __attribute__((disable_sanitizer_instrumentation))
#else
#define PELMO_NOT_SANITIZED __attribute__((no_sanitize("address", "thread")))
#endif
#if __has_attribute(xray_never_instrument)
#define PELMO_NOT_TRACED __attribute__((xray_never_instrument))
#else
#define PELMO_NOT_TRACED
#endif
#define PELMO_IN_REGISTERS \
  __attribute__((no_instrument_function)) PELMO_NOT_SANITIZED PELMO_NOT_TRACED Wide

// Four 16-byte stores, one for each lane. The integer shuffle copies a lane in one instruction,
// where the SSE float one must first copy the vector; a store takes the bits either way.
// Pixel-major nearest rotations by 45 to 90 degrees then took 0.93 to 1.0 of the time in the SSE
// builds.
inline void store_spread(float* to, Float4 v) {
  const Int4 bits = Int4(v);
  store(to, broadcast<0>(bits));
  store(to + 4, broadcast<1>(bits));
  store(to + 8, broadcast<2>(bits));
  store(to + 12, broadcast<3>(bits));
}

#ifdef __AVX__

struct FourVectors {
  Float8 r01, r23;
};

inline FourVectors spread_twin_halves(Float8 v) {
  return {_mm256_permutevar_ps(v, _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1)),
          _mm256_permutevar_ps(v, _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3))};
}

inline FourVectors spread(Float4 v) { return spread_twin_halves(join(v, v)); }
inline FourVectors repeat(Float4 v) { return {join(v, v), join(v, v)}; }

inline void store(float* to, const FourVectors& v) {
  _mm256_storeu_ps(to, v.r01);
  _mm256_storeu_ps(to + 8, v.r23);
}

// The four-lane gather, which waits on its loads, takes fewer stores better: two of 32 bytes, after
// one move across the halves, where `store_spread` makes four of 16 bytes and no such move. With
// the four, nearest rotations on a pitch of 4096, four lanes at a time, took 1.04 times as long.
inline void store_spread_by_twos(float* to, Float4 v) { store(to, spread(v)); }

inline void store_spread(float* to, Float8 v) {
  store(to, spread_twin_halves(_mm256_permute2f128_ps(v, v, 0x00)));
  store(to + 16, spread_twin_halves(_mm256_permute2f128_ps(v, v, 0x11)));
}

[[gnu::always_inline, gnu::no_instrument_function]] inline Wide return_in_registers(
    const FourVectors& v) {
  const Float8 v01 = v.r01, v23 = v.r23;
  register Float8 r01 asm("ymm0") = v01;
  register Float8 r23 asm("ymm1") = v23;
  asm volatile("" : "+x"(r01) : "x"(r23));
  return r01;
}

// Each 32-byte store of `store_spread` takes two neighbouring lanes. In the order
// [v0 v2 v4 v6 | v1 v3 v5 v7] those sit at one place in the two halves, and one shuffle within the
// halves makes each store; from the natural order it takes moves across them as well.
struct Paired {
  Float8 lanes;
};

inline void store_spread(float* to, Paired v) {
  _mm256_storeu_ps(to, _mm256_permute_ps(v.lanes, 0x00));  // v0 ×4 | v1 ×4
  _mm256_storeu_ps(to + 8, _mm256_permute_ps(v.lanes, 0x55));
  _mm256_storeu_ps(to + 16, _mm256_permute_ps(v.lanes, 0xAA));
  _mm256_storeu_ps(to + 24, _mm256_permute_ps(v.lanes, 0xFF));
}

// Eight pixels as their four 32-byte pixel-major stores take them: two neighbours, four times each.
// Named members rather than an array: GCC kept an array of them in memory, and copied it out with
// a string move that took four times as long as the whole copy.
struct Spread {
  Float8 pixels_01, pixels_23, pixels_45, pixels_67;
};

inline void store_spread(float* to, const Spread& v) {
  _mm256_storeu_ps(to, v.pixels_01);
  _mm256_storeu_ps(to + 8, v.pixels_23);
  _mm256_storeu_ps(to + 16, v.pixels_45);
  _mm256_storeu_ps(to + 24, v.pixels_67);
}

// Eight consecutive bytes, scaled and spread with no shuffle, where `store_spread` of paired lanes
// takes four and the pairing three more. Each pair of pixels is the four bytes from its first,
// broadcast: the low half keeps the first byte and the high half the second, which arrives 256
// times too large and meets a scale 256 times smaller. Both products are exact, so the bits are
// those of the byte times the scale, for any scale above 2^-118. It reads the two bytes after the
// eighth. The copy of a row then took 0.8 of the time.
inline Spread load_spread(const Byte* from, Float8 unorm_scale) {
  const Float8 first_or_second_byte =
      Float8(_mm256_setr_epi32(0xFF, 0xFF, 0xFF, 0xFF, 0xFF00, 0xFF00, 0xFF00, 0xFF00));
  const Float8 scale = unorm_scale * _mm256_setr_ps(1, 1, 1, 1, 0x1p-8f, 0x1p-8f, 0x1p-8f, 0x1p-8f);
  const auto pair = [&](int k) {
    const Float8 words = _mm256_set1_ps(load<float>(from + 2 * k));
    return to_float(Int8(_mm256_and_ps(words, first_or_second_byte))) * scale;
  };
  return {pair(0), pair(1), pair(2), pair(3)};
}

// A group's four lanes for every group of a Wide vector, paired: lane k goes where element k goes.
inline Float8 pair_up(Float4 g) {
  return _mm256_permutevar_ps(join(g, g), _mm256_setr_epi32(0, 2, 0, 2, 1, 3, 1, 3));
}

// Two groups, paired.
inline Float8 pair_groups(Float4 first, Float4 second) {
  return join(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)),
              _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
}

// The first of the two groups that `pair_groups` paired.
inline Float4 first_of_pair(Float8 paired) {
  return _mm_unpacklo_ps(low_half(paired), high_half(paired));
}

// Eight consecutive bytes, widened and paired. Putting the bytes in order costs nothing extra,
// since widening them takes one shuffle anyway.
inline Int8 load_paired(const Byte* from) {
  const __m128i bytes = {load<long long>(from), 0};
  const auto widen_every_other = [&](char first) {
    return _mm_shuffle_epi8(
        bytes, _mm_setr_epi8(first, -1, -1, -1, char(first + 2), -1, -1, -1, char(first + 4), -1,
                             -1, -1, char(first + 6), -1, -1, -1));
  };
  return join(Int4(widen_every_other(0)), Int4(widen_every_other(1)));
}

using EightLanes = Float8;

// Compilers leave this out of a function that was passed 256-bit arguments.
inline void clear_upper_halves() { _mm256_zeroupper(); }

// The longest array read, in groups, that this build hands on to the SSE4.1 build. A function that
// uses the upper halves keeps its stack aligned for them and must clear them before it returns, or
// the caller's SSE code would stall. On Zen 2 that costs a read about 3 ns: reads of up to twenty
// elements took 1.05 to 1.14 times the SSE4.1 build's time, and handed on they take 0.99 to 1.04.
constexpr size_t groups_handed_on = 5;

#else

struct FourVectors {
  Float4 r0, r1, r2, r3;
};

inline FourVectors spread(Float4 v) {
  return {broadcast<0>(v), broadcast<1>(v), broadcast<2>(v), broadcast<3>(v)};
}

inline FourVectors repeat(Float4 v) { return {v, v, v, v}; }

inline void store(float* to, const FourVectors& v) {
  _mm_store_ps(to, v.r0);
  _mm_store_ps(to + 4, v.r1);
  _mm_store_ps(to + 8, v.r2);
  _mm_store_ps(to + 12, v.r3);
}

[[gnu::always_inline, gnu::no_instrument_function]] inline Wide return_in_registers(
    const FourVectors& v) {
  const Float4 v0 = v.r0, v1 = v.r1, v2 = v.r2, v3 = v.r3;
  register Float4 r0 asm("xmm0") = v0;
  register Float4 r1 asm("xmm1") = v1;
  register Float4 r2 asm("xmm2") = v2;
  register Float4 r3 asm("xmm3") = v3;
  asm volatile("" : "+x"(r0) : "x"(r1), "x"(r2), "x"(r3));
  return r0;
}

using EightLanes = Float8InMemory;
inline Float4 low_half(const Float4Pair& v) { return v.low; }
inline Float4 high_half(const Float4Pair& v) { return v.high; }

inline void clear_upper_halves() {}

constexpr size_t groups_handed_on = 0;

// With one group a vector is already in the best order.
struct Paired {
  Float4 lanes;
};

inline Float4 pair_up(Float4 g) { return g; }
inline Float4 pair_groups(Float4 first, Float4) { return first; }  // never two groups here
inline Float4 first_of_pair(Float4 paired) { return paired; }
inline Int4 load_paired(const Byte* from) { return load_four(from); }

inline void store_spread(float* to, Paired v) { store_spread(to, v.lanes); }
inline void store_spread_by_twos(float* to, Float4 v) { store_spread(to, v); }

#endif

}  // namespace
}  // namespace pelmo
