// Rounding to whole numbers, with the SSE4.1 instruction or without it.
#pragma once

#include "simd/vector.h"

namespace pelmo {
namespace {

// From this magnitude on, every float is a whole number.
constexpr float all_whole = 0x1p23f;

// True in the lanes that hold a whole number that an int32_t holds too; false for NaN and
// infinities.
inline Mask4 whole_numbers(Float4 x) { return to_float(truncate(x)) == x; }

// Rounds down. NaN, infinities and huge values come back as they are.
inline Float4 emulated_floor(Float4 x) {
  const Float4 toward_zero = to_float(truncate(x));
  const Float4 down = toward_zero - keep_where(x < toward_zero, splat<Float4>(1));
  return select(abs(x) < all_whole, down, x);
}

// Rounds in the current mode; a lane that is NaN or reaches `limit` comes back as it is. Only the
// sign of a zero can differ from the instruction's result, and no rule depends on that.
inline Float4 guarded_rint(Float4 x, Float4 limit) {
  return select(abs(x) < limit, to_float(to_int(x)), x);
}

inline Float4 emulated_rint(Float4 x) { return guarded_rint(x, splat<Float4>(all_whole)); }

// Whether the caller rounds toward negative infinity, the one mode in which the difference of two
// equal numbers is −0.0 rather than 0.0.
inline bool rounds_down() { return (_mm_getcsr() & _MM_ROUND_MASK) == _MM_ROUND_DOWN; }

// Rounds down a double of magnitude below 2^31; others come back as a number that is wrong, but
// with no fault.
inline Double2 emulated_floor(Double2 v) {
  const Double2 toward_zero = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
  return toward_zero - keep_where(v < toward_zero, splat<Double2>(1));
}

#ifdef __SSE4_1__
constexpr bool has_rounding_instruction = true;
inline Float4 floor(Float4 x) { return _mm_round_ps(x, _MM_FROUND_FLOOR | _MM_FROUND_NO_EXC); }
inline Float4 rint(Float4 x) { return _mm_round_ps(x, _MM_FROUND_NINT | _MM_FROUND_NO_EXC); }
inline Double2 floor(Double2 v) { return _mm_round_pd(v, _MM_FROUND_FLOOR | _MM_FROUND_NO_EXC); }
#else
constexpr bool has_rounding_instruction = false;
inline Float4 floor(Float4 x) { return emulated_floor(x); }
inline Float4 rint(Float4 x) { return emulated_rint(x); }
inline Double2 floor(Double2 v) { return emulated_floor(v); }
#endif

}  // namespace
}  // namespace pelmo
