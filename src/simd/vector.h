// Lane-wise primitives. Arithmetic and comparisons are the compiler's own vector operators; a
// comparison gives a mask, which is an integer vector with every bit of a true lane set.
//
// Every header under src/ opens an unnamed namespace. The three builds then share no function, and
// the linker cannot hand one build a copy that was compiled for another.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "pelmo/vectors.h"

namespace pelmo {
namespace {

using std::int32_t;
using std::int64_t;
using std::ptrdiff_t;
using std::size_t;
using std::uint32_t;

using Byte = std::uint8_t;
using Mask4 = Int4;

// The integer vector with as many lanes as the float vector F.
template <class F>
using IntOf = decltype(F{} < F{});

// Lanes come in groups of four.
template <class V>
constexpr size_t groups_in = sizeof(V) / sizeof(Float4);

// The type of one lane of V.
template <class V>
using LaneOf = std::remove_cvref_t<decltype(V{}[0])>;

// Every lane is `value`. No arithmetic: even value - 0 would turn +0 into -0 when rounding down.
template <class V>
V splat(LaneOf<V> value) {
  return [=]<size_t... lane>(std::index_sequence<lane...>) { return V{(void(lane), value)...}; }
  (std::make_index_sequence<sizeof(V) / sizeof value>{});
}

template <int a, int b, int c, int d>
Float4 shuffle(Float4 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(d, c, b, a));
}

template <int a, int b, int c, int d>
Int4 shuffle(Int4 v) {
  return Int4(_mm_shuffle_epi32(__m128i(v), _MM_SHUFFLE(d, c, b, a)));
}

template <int lane, class V>
V broadcast(V v) {
  return shuffle<lane, lane, lane, lane>(v);
}

// Lanes 0 and 1 of `a`, then lanes 0 and 1 of `b`.
inline Float4 low_halves(Float4 a, Float4 b) { return _mm_movelh_ps(a, b); }

// Lane 0 of each of four vectors.
inline Float4 first_lanes(Float4 a, Float4 b, Float4 c, Float4 d) {
  return _mm_movelh_ps(_mm_unpacklo_ps(a, b), _mm_unpacklo_ps(c, d));
}

// The lanes of a vector in general registers. Moving them there is slow, so they go two at a time;
// the empty asm keeps the compiler from splitting the moves up again.
struct Scalars {
  explicit Scalars(Int4 v) : halves{std::uint64_t(__m128i(v)[0]), std::uint64_t(__m128i(v)[1])} {
#ifdef __x86_64__
    asm("" : "+r"(halves[0]));
    asm("" : "+r"(halves[1]));
#endif
  }

  uint32_t operator[](int lane) const { return uint32_t(halves[lane / 2] >> (lane % 2 * 32)); }

  std::uint64_t halves[2];
};

// How far the texel (i, j) of each lane lies from the first texel of an image whose rows are
// `pitch` bytes apart: i + j * pitch, in 64 bits, for i and j that are not negative.
struct TexelOffsets {
  using Pair = std::uint64_t __attribute__((vector_size(16)));
  Pair halves[2];  // lanes 0 and 1, then 2 and 3

  std::uint64_t operator[](int lane) const { return halves[lane / 2][lane % 2]; }
};

inline TexelOffsets texel_offsets(Int4 i, Int4 j, uint32_t pitch) {
  const __m128i zero = _mm_setzero_si128(), rows = _mm_set1_epi64x(pitch);
  const auto offsets = [&](__m128i two_i, __m128i two_j) {
    return TexelOffsets::Pair(_mm_add_epi64(_mm_mul_epu32(two_j, rows), two_i));
  };
  return {offsets(_mm_unpacklo_epi32(__m128i(i), zero), _mm_unpacklo_epi32(__m128i(j), zero)),
          offsets(_mm_unpackhi_epi32(__m128i(i), zero), _mm_unpackhi_epi32(__m128i(j), zero))};
}

// Bit k is the sign of lane k. A mask is negative where it is true, so these serve both masks and
// "is this index negative?".
inline int sign_bits(Int4 v) { return _mm_movemask_ps(Float4(v)); }
inline bool any(Int4 v) { return sign_bits(v) != 0; }
inline bool all(Int4 v) { return sign_bits(v) == 0xF; }

// `v` where the mask is true, zero elsewhere.
template <class V, class Mask>
V keep_where(Mask mask, V v) {
  return V(mask & Mask(v));
}

// The lanes of `if_true` where the mask is true, of `if_false` elsewhere.
template <class V, class Mask>
V select(Mask mask, V if_true, V if_false) {
#ifdef __SSE4_1__
  if constexpr (sizeof(V) == sizeof(Float4)) {
    return V(_mm_blendv_ps(Float4(if_false), Float4(if_true), Float4(mask)));
  }
#endif
#ifdef __AVX__
  if constexpr (sizeof(V) == sizeof(Float8)) {
    return V(_mm256_blendv_ps(Float8(if_false), Float8(if_true), Float8(mask)));
  }
#endif
  return V((mask & Mask(if_true)) | (~mask & Mask(if_false)));
}

// The magnitude of a number, from the compiler itself: a debug build would emit
// std::abs as a function that the linker could hand from one build to another.
inline float magnitude(float v) { return __builtin_fabsf(v); }
inline double magnitude(double v) { return __builtin_fabs(v); }

// Zero, but worked out from `v`: an address that adds it cannot be formed before `v` is known. The
// asm hides from the compiler that the result is always zero.
inline ptrdiff_t zero_once_known(Float4 v) {
  int bits = _mm_cvtsi128_si32(__m128i(v));
  asm("and $0, %0" : "+r"(bits));
  return bits;
}

// Has the compiler hold `v` in a vector register here, as if an instruction had changed it there.
// Before and after a loop, it keeps a value that the loop carries from being kept in memory.
inline void hold_in_register(Float4& v) { asm("" : "+x"(v)); }

// True in lane `lane` alone.
template <int lane>
Mask4 lane_mask() {
  return Mask4{-(lane == 0), -(lane == 1), -(lane == 2), -(lane == 3)};
}

// `v` with lane `lane` taken from `from`. Whole vectors only: writing one lane through v[lane]
// stores the vector and then the lane, and the next load of the whole vector cannot take its
// bytes from two stores, so it waits for both to reach the cache.
template <int lane, class V>
V blend_lane(V v, V from) {
  return select(lane_mask<lane>(), from, v);
}

template <int lane, class V>
V with_lane(V v, LaneOf<V> value) {
  return blend_lane<lane>(v, splat<V>(value));
}

inline Int4 plus_one_where(Mask4 mask, Int4 v) { return v - mask; }
inline Int4 wrapping_add(Int4 a, uint32_t b) { return Int4(Uint4(a) + b); }

// Both give `b` when either operand is NaN: the order of the operands is part of every rule.
inline Float4 min(Float4 a, Float4 b) { return _mm_min_ps(a, b); }
inline Float4 max(Float4 a, Float4 b) { return _mm_max_ps(a, b); }

// Whether this build is the one for cores without SSE4.1, the slowest at nearly every read.
#ifdef __SSE4_1__
constexpr bool baseline_build = false;
#else
constexpr bool baseline_build = true;
#endif

#ifdef __SSE4_1__
inline Int4 min(Int4 a, Int4 b) { return Int4(_mm_min_epi32(__m128i(a), __m128i(b))); }
inline Int4 max(Int4 a, Int4 b) { return Int4(_mm_max_epi32(__m128i(a), __m128i(b))); }
#else
inline Int4 min(Int4 a, Int4 b) { return select(a < b, a, b); }
inline Int4 max(Int4 a, Int4 b) { return select(a > b, a, b); }
#endif

template <class T>
T min(T a, T b) {
  return a < b ? a : b;
}

template <class T>
T max(T a, T b) {
  return a > b ? a : b;
}

// `v & bits`. As a float the constant is one load; GCC builds an integer one with several shuffles.
template <int32_t bits>
Int4 keep_bits(Int4 v) {
  return Int4(_mm_and_ps(Float4(v), _mm_set1_ps(__builtin_bit_cast(float, bits))));
}

template <class F>
F abs(F v) {
  return F(IntOf<F>(v) & 0x7FFFFFFF);
}

// base + a × b, rounded twice. When both terms are NaN the processor keeps the payload of the
// first; fixing their order here keeps even that alike in every build and layout.
template <class F>
F add_product(F base, F a, F b) {
  const F product = a * b;
#ifdef __AVX__
  asm("vaddps %2, %1, %0" : "=x"(base) : "x"(base), "x"(product));
#else
  asm("addps %1, %0" : "+x"(base) : "x"(product));
#endif
  return base;
}

// NaN and values outside the 32-bit range become −2^31. `to_int` rounds in the current mode.
inline Int4 to_int(Float4 v) { return Int4(_mm_cvtps_epi32(v)); }
inline Int4 truncate(Float4 v) { return Int4(_mm_cvttps_epi32(v)); }
inline Float4 to_float(Int4 v) { return _mm_cvtepi32_ps(__m128i(v)); }

// Two doubles, for the few tests that need more bits than a float holds. Lanes 0 and 1 of a
// Float4 become lanes 0 and 1 of a Double2, and back, rounded in the current mode. `to_single`,
// `as_mask4` and `pair_sign_bits` have names of their own: in 32 bits a comparison of floats gives
// Clang lanes of `long`, not an Int4, and a namesake that took a Double2 or a Mask2 would make
// the call ambiguous.
using Double2 = double __attribute__((vector_size(16)));

inline Double2 to_double(Float4 v) { return _mm_cvtps_pd(v); }
inline Float4 to_single(Double2 v) { return _mm_cvtpd_ps(v); }
inline Double2 abs(Double2 v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }
inline Double2 max(Double2 a, Double2 b) { return _mm_max_pd(a, b); }

using Mask2 = IntOf<Double2>;

// The lanes of a Mask2 as lanes 0 and 1 of a Mask4, which lanes 2 and 3 repeat.
inline Mask4 as_mask4(Mask2 m) { return Mask4(_mm_shuffle_epi32(__m128i(m), 0x88)); }

// Bit k is the sign of lane k.
inline int pair_sign_bits(Mask2 v) { return _mm_movemask_pd(Double2(v)); }

// The byte that each lane holds above its low `bits` bits. Any higher bits must be clear.
template <int bits>
Float4 high_bits_to_float(Int4 v) {
  return to_float(v >> bits);
}

}  // namespace
}  // namespace pelmo
