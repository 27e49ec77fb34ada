// The per-axis rules that the reference reads share.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>

#include "tests/reference/reference.h"

namespace reference {

// These two give `b` when either operand is NaN.
inline float smaller(float a, float b) { return a < b ? a : b; }
inline float larger(float a, float b) { return a > b ? a : b; }

inline int whole(float v) { return v >= -0x1p31f && v < 0x1p31f ? int(v) : INT_MIN; }
inline float mix(float p, float q, float t) { return p + t * (q - p); }

// To the nearest whole number, ties to even, whatever the rounding mode: every step is exact.
inline float nearest_even(float x) {
  if (!(std::fabs(x) < 0x1p23f)) return x;  // whole already, infinite or NaN
  const float toward_zero = std::trunc(x), rest = std::fabs(x - toward_zero);
  const bool away = rest > 0.5f || (rest == 0.5f && std::fmod(toward_zero, 2.0f) != 0);
  return away ? toward_zero + std::copysign(1.0f, x) : toward_zero;
}

// Round to nearest as the build takes it. A conversion rounds in the current mode; the floats from
// 2^23 on are whole and pass as they are. No rule depends on the sign of a zero result.
inline float round_to_nearest(Sampler sampler, float x) {
  if (!sampler.converts_to_round) return nearest_even(x);
  return std::fabs(x) < 0x1p23f ? std::copysign(float(std::lrint(x)), x) : x;
}

inline float in_texels(Sampler sampler, float c, int extent) {
  const auto s = float(extent);
  if (!sampler.normalized) return sampler.mode == edge ? larger(smaller(c, s), 0) : c;
  switch (sampler.mode) {
    case edge: return s * larger(smaller(c, 1), 0);
    case repeat: return s * (c - std::floor(c));
    case mirror: {
      const float r = round_to_nearest(sampler, 0.5f * c);
      return s * std::fabs(c - (r + r));
    }
    default: return s * c;
  }
}

// Negative for a coordinate outside the image.
inline int nearest(Sampler sampler, float c, int extent) {
  const auto s = float(extent);
  const float v = in_texels(sampler, c, extent);
  switch (sampler.mode) {
    case none: return whole(smaller(v, s - 1));
    case border: return v < 0 || s <= v ? -1 : whole(v);
    case repeat: return v == s ? 0 : whole(v);
    case mirror: return whole(v) - (v == s);
    default: return whole(v) - (s <= v);
  }
}

struct Pair {
  int i0, i1;
  float t;

  bool equal() const { return i0 == i1; }
  bool touches_outside() const { return i0 < 0 || i1 < 0; }
  bool wholly_outside() const { return i0 < 0 && i1 < 0; }
};

inline Pair unfixed_pair(float v) {
  const float u = v - 0.5f, f = std::floor(u);
  return {whole(f), whole(f) + (f != u), u - f};
}

inline Pair pair_at(Sampler sampler, float c, int extent) {
  Pair p = unfixed_pair(in_texels(sampler, c, extent));
  if (sampler.mode >= repeat && !std::isfinite(c)) return p;  // the caller's fault
  if (sampler.mode == mirror) {                               // each index bound on one side only
    p.i0 = std::max(p.i0, 0);
    p.i1 = std::min(p.i1, extent - 1);
    return p;
  }
  for (int* i : {&p.i0, &p.i1}) {
    switch (sampler.mode) {
      case none: break;
      case border: *i = *i >= extent ? -1 : *i; break;
      case repeat: *i = *i < 0 ? *i + extent : *i >= extent ? *i - extent : *i; break;
      default: *i = *i < 0 ? 0 : *i >= extent ? extent - 1 : *i;
    }
  }
  return p;
}

// The 0.0 of a texel outside the image under clamp to border. Even when told that the rounding mode
// may change, the compiler folds exact sums and differences of a constant zero as if rounding to
// nearest, while rounding downward gives them another sign. It cannot see through this load.
inline float outside_texel() {
  const volatile float zero = 0;
  return zero;
}

// A texel times the scale of pixel `lane`; 0.0 outside the image under clamp to border.
inline float scaled(Image& image, Mode mode, int lane, int i, int j, int k = 0) {
  const bool outside = mode == border && (i < 0 || j < 0 || k < 0);
  return outside ? outside_texel() : float(image.texel(i, j, k)) * image.scale[lane];
}

inline float bilinear(Image& image, Mode mode, int lane, Pair x, Pair y, int k = 0) {
  const auto row = [&](int j) {
    return mix(scaled(image, mode, lane, x.i0, j, k), scaled(image, mode, lane, x.i1, j, k), x.t);
  };
  return mix(row(y.i0), row(y.i1), y.t);
}

template <class Predicate>
bool in_all_lanes(Predicate holds) {
  return holds(0) && holds(1) && holds(2) && holds(3);
}

template <class ValueOf>
auto each_lane(ValueOf value_of) {
  return std::array{value_of(0), value_of(1), value_of(2), value_of(3)};
}

}  // namespace reference
