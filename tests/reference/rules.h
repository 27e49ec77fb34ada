// The per-axis rules that the reference reads share.
#pragma once

#include <climits>
#include <cmath>

#include "tests/reference/reference.h"

namespace reference {

// These two give `b` when either operand is NaN.
inline float smaller(float a, float b) { return a < b ? a : b; }
inline float larger(float a, float b) { return a > b ? a : b; }

inline int whole(float v) { return v >= -0x1p31f && v < 0x1p31f ? int(v) : INT_MIN; }
inline float mix(float p, float q, float t) { return p + t * (q - p); }

inline float in_texels(Sampler sampler, float c, int extent) {
  const auto s = float(extent);
  if (!sampler.normalized) return sampler.mode == edge ? larger(smaller(c, s), 0) : c;
  switch (sampler.mode) {
    case edge: return s * larger(smaller(c, 1), 0);
    case repeat: return s * (c - std::floor(c));
    case mirror: return s * std::fabs(c - 2 * std::nearbyint(0.5f * c));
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

// A texel times the scale of pixel `lane`; 0.0 outside the image under clamp to border.
inline float scaled(Image& image, Mode mode, int lane, int i, int j, int k = 0) {
  const bool outside = mode == border && (i < 0 || j < 0 || k < 0);
  return outside ? 0 : float(image.texel(i, j, k)) * image.scale[lane];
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
