// What every read and write must give, in plain scalar code that shares nothing with the library.
// It takes the long way on purpose: one texel, one test and one pass at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

namespace reference {

enum Mode { none, border, edge, repeat, mirror };

struct Sampler {
  explicit Sampler(std::size_t bits, bool by_conversion = false)
      : mode(Mode(bits & 7)),
        normalized(bits & 8),
        linear(bits & 16),
        converts_to_round(by_conversion) {}

  Mode mode;
  bool normalized, linear;
  // How the build reading with it rounds to nearest: by the rounding instruction, ties to even in
  // every rounding mode, or by a conversion to an integer and back, which follows the current mode.
  bool converts_to_round;
};

using Index = std::array<int, 3>;
using Point = std::array<float, 3>;
using Quad = std::array<float, 4>;

// The texels of an image, and a record of what the reads made of them.
struct Image {
  Index extent;
  std::int64_t row_pitch, slice_pitch;
  const std::uint8_t* data;
  Quad scale;

  // Set when a read needs a texel that the image lacks: the call breaks the caller's limits.
  bool left_the_image = false;
  std::set<std::string_view> paths_taken = {};

  int texel(std::int64_t i, std::int64_t j, std::int64_t k = 0);
  void took(std::string_view path) { paths_taken.insert(path); }
};

struct Shape {
  int axes;
  bool layered = false;
};

// One pixel. The first two give the texel's byte, or 0 outside the image.
int read_at_index(Image& image, Shape shape, Mode mode, Index coord);
int read_nearest(Image& image, Shape shape, Sampler sampler, Point coord);
float read_pixel(Image& image, Shape shape, Sampler sampler, Point coord);

std::uint8_t stored_byte(float intensity, float upper_clamp = 1, float unorm_max = 255);

Quad read4_2d(Image& image, Sampler sampler, Quad x, Quad y);
Quad read4_3d(Image& image, Sampler sampler, Quad x, Quad y, Quad z);

struct Line {
  int start;
  std::size_t count;
  std::array<float, 2> origin, step;
};

// The value of every element that an array read stores, the pad elements included.
std::vector<float> read_array(Image& image, Sampler sampler, bool transposed, Line line);

}  // namespace reference
