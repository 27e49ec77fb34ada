// `Wide`, the widest float vector of the build: two groups of four lanes with AVX, one without.
// A kernel written for any float vector F runs on `Wide`, and on Float4 for an odd last group.
//
// AVX has no 256-bit integer arithmetic, so eight-lane integers are only joined, masked and
// converted.
#pragma once

#include "simd/rounding.h"
#include "simd/vector.h"

namespace pelmo {
namespace {

#ifdef __AVX__

using Wide = Float8;
using Int8 = IntOf<Float8>;

inline Float8 join(Float4 low, Float4 high) { return _mm256_set_m128(high, low); }
inline Int8 join(Int4 low, Int4 high) {
  return Int8(_mm256_set_m128i(__m128i(high), __m128i(low)));
}

inline Float4 low_half(Float8 v) { return _mm256_castps256_ps128(v); }
inline Float4 high_half(Float8 v) { return _mm256_extractf128_ps(v, 1); }

// As many lanes of `v` as F has, from the first.
template <class F>
F leading(Float8 v) {
  if constexpr (groups_in<F> == 2) {
    return v;
  } else {
    return low_half(v);
  }
}

inline bool any(Int8 v) { return _mm256_movemask_ps(Float8(v)) != 0; }
inline bool all(Int8 v) { return _mm256_movemask_ps(Float8(v)) == 0xFF; }

inline Float8 min(Float8 a, Float8 b) { return _mm256_min_ps(a, b); }
inline Float8 max(Float8 a, Float8 b) { return _mm256_max_ps(a, b); }
inline Float8 floor(Float8 x) { return _mm256_round_ps(x, _MM_FROUND_FLOOR | _MM_FROUND_NO_EXC); }
inline Float8 rint(Float8 x) { return _mm256_round_ps(x, _MM_FROUND_NINT | _MM_FROUND_NO_EXC); }

inline Int8 to_int(Float8 v) { return Int8(_mm256_cvtps_epi32(v)); }
inline Int8 truncate(Float8 v) { return Int8(_mm256_cvttps_epi32(v)); }
inline Float8 to_float(Int8 v) { return _mm256_cvtepi32_ps(__m256i(v)); }

template <int32_t bits>
Int8 keep_bits(Int8 v) {
  return Int8(_mm256_and_ps(Float8(v), _mm256_set1_ps(__builtin_bit_cast(float, bits))));
}

// The shift is a multiplication here, which is exact.
template <int bits>
Float8 high_bits_to_float(Int8 v) {
  return to_float(keep_bits<0xFF << bits>(v)) * (1.0f / (1 << bits));
}

// The lanes of group g.
inline Int4 group_of(Int8 v, int g) { return Int4(g ? high_half(Float8(v)) : low_half(Float8(v))); }

#else

using Wide = Float4;

template <class F>
F leading(Float4 v) {
  return v;
}

#endif

inline Int4 group_of(Int4 v, int) { return v; }

// A vector as long as F whose group g is `make_group(g)`.
template <class F, class MakeGroup>
auto by_group(MakeGroup make_group) {
  if constexpr (groups_in<F> == 1) {
    return make_group(0);
  } else {
    return join(make_group(0), make_group(1));
  }
}

// Two groups, computed side by side if the build can. `compute(F{}, g)` gives as many groups as
// fill F, from group g on.
template <class Compute>
Float4Pair two_groups(Compute compute) {
#ifdef __AVX__
  const Float8 both = compute(Float8{}, 0);
  return {low_half(both), high_half(both)};
#else
  return {compute(Float4{}, 0), compute(Float4{}, 1)};
#endif
}

template <class F, class V>
auto in_each_group(V four_lanes) {
  return by_group<F>([=](int) { return four_lanes; });
}

}  // namespace
}  // namespace pelmo
