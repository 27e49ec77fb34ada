// Seeded random inputs that favour the places where image reads go wrong.
#pragma once

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <random>

namespace pelmo::test {

inline constexpr float nan = std::numeric_limits<float>::quiet_NaN();
inline constexpr float inf = std::numeric_limits<float>::infinity();

// How many seeds a sweep runs. PELMO_SWEEP_SCALE in the environment multiplies it.
inline unsigned sweep_seeds(unsigned usual) {
  const char* scale = std::getenv("PELMO_SWEEP_SCALE");
  return scale ? unsigned(usual * std::strtod(scale, nullptr)) : usual;
}

class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}

  // Both ends included.
  int between(int low, int high) { return low + int(engine_() % unsigned(high - low + 1)); }
  bool one_in(int n) { return between(1, n) == 1; }
  float real(float low, float high) {
    return low + (high - low) * float(engine_() >> 8) * 0x1p-24f;
  }

  template <class T>
  T pick(std::initializer_list<T> choices) {
    return choices.begin()[between(0, int(choices.size()) - 1)];
  }

  float hostile() {
    return pick({1.0f, -1.0f}) * pick({0.0f, 1e-40f, 0x1p-30f, 0x1p23f + 1, 0x1p24f, 1e9f, 0x1p30f,
                                       0x1p31f - 128, 0x1p31f, 3e9f, 5e9f, 1e37f, inf, nan});
  }

  // In texels, on an axis or up to `margin` texels off it: often a texel's centre or edge, or the
  // float next to one.
  float position(int extent, int margin = 2) {
    const float round = float(between(-margin, extent + margin - 1)) + pick({0.0f, 0.5f});
    switch (between(0, 5)) {
      case 0:
      case 1: return round;
      case 2: return std::nextafter(round, pick({-inf, inf}));
      default: return real(float(-margin), float(extent + margin));
    }
  }

  // A coordinate in the units of a sampler, now and then a hostile one.
  float coordinate(int extent, bool normalized) {
    if (one_in(16)) return hostile();
    const float v = position(extent, one_in(2) ? 0 : 2);
    return normalized ? v / float(extent) + float(one_in(6) ? between(-3, 3) : 0) : v;
  }

  // A colour, often one whose product with 255 is a tie.
  float intensity() {
    if (one_in(8)) return hostile();
    return one_in(2) ? (float(between(0, 255)) + 0.5f) / 255 : real(-0.2f, 1.2f);
  }

 private:
  std::mt19937 engine_;
};

}  // namespace pelmo::test
