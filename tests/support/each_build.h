// The fixture that runs a test once for each build, through the loaded library.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/runtime.h"
#include "tests/reference/reference.h"
#include "tests/support/fenced.h"
#include "tests/support/random.h"

namespace pelmo::test {

using reference::Quad;
using Octet = std::array<float, 8>;
using PixelMajor = FunctionTable;
using Transposed = FunctionTableTransposed;

inline constexpr std::array both_layouts = {Layout::pixel_major, Layout::transposed};

// Sampler indices by their bits: nearest | edge, normalized | linear | repeat, and so on.
inline constexpr std::size_t none = 0, border = 1, edge = 2, repeat = 3, mirror = 4;
inline constexpr std::size_t normalized = 8, nearest = 0, linear = 16;
inline constexpr std::array<std::size_t, 16> all_samplers = {0,  1,  2,  8,  9,  10, 11, 12,
                                                             16, 17, 18, 24, 25, 26, 27, 28};

// The rounding modes that the sweeps run under. The default mode takes all the seeds of a sweep,
// each directed mode a third of them.
struct Rounding {
  int mode;
  const char* name;

  unsigned seeds(unsigned usual) const { return mode == FE_TONEAREST ? usual : (usual + 2) / 3; }
};

inline const std::array<Rounding, 4> rounding_modes = {{{FE_TONEAREST, "to nearest"},
                                                        {FE_DOWNWARD, "downward"},
                                                        {FE_UPWARD, "upward"},
                                                        {FE_TOWARDZERO, "toward zero"}}};

// Rounds in a mode for as long as it lives, and then to nearest again, also when an assertion ends
// the test early.
class RoundingIn {
 public:
  explicit RoundingIn(const Rounding& rounding) { std::fesetround(rounding.mode); }
  ~RoundingIn() { std::fesetround(FE_TONEAREST); }
  RoundingIn(const RoundingIn&) = delete;
  RoundingIn& operator=(const RoundingIn&) = delete;
};

// The bits of a float. All NaNs count as one.
std::uint32_t bits(float value);
std::vector<std::uint32_t> bits(std::span<const float> values);

// Floats in full, for a failure message.
std::string shown(std::span<const float> values);

// Whether the reference has just found a call to be outside the caller's limits, which no call can
// be under clamp to edge or clamp to border.
bool breaks_callers_limits(reference::Image& model, std::size_t sampler);

// Gathers the paths that the reference took during a sweep.
class Coverage {
 public:
  void add(const reference::Image& model);
  void expect_reached(std::initializer_list<std::string_view> paths) const;

 private:
  std::set<std::string_view> reached_;
};

// The reads give one value for each pixel, having checked that its four channels agree.
class EachBuild : public testing::TestWithParam<Build> {
 protected:
  void SetUp() override;

  // The sampler for the reference, which rounds to nearest as this build does.
  reference::Sampler model_of(std::size_t sampler) const;

  EntryPoint entry(Transposed::Slot slot, std::size_t sampler = 0) const;
  EntryPoint entry(Layout layout, PixelMajor::Slot pixel_major, Transposed::Slot transposed,
                   std::size_t sampler = 0) const;

  float read(Transposed::Slot block, std::size_t sampler, const ImageDescriptor* image,
             reference::Point coord) const;
  Quad read4_2d(Layout layout, std::size_t sampler, const ImageDescriptor* image, Quad x,
                Quad y) const;
  Quad read4_3d(Layout layout, std::size_t sampler, const ImageDescriptor* image, Quad x, Quad y,
                Quad z) const;
  Octet read8_2d(Layout layout, std::size_t sampler, const ImageDescriptor* image, Octet x,
                 Octet y) const;

  // Also checks the result 0, and that nothing beside the whole groups is written.
  std::vector<float> read_array(Layout layout, std::size_t sampler, const ImageDescriptor* image,
                                const reference::Line& line) const;

  // Writes four or eight intensities; the other channels hold NaN.
  void write_wide(Layout layout, const ImageDescriptor* image, std::span<const float> intensities,
                  int x, int y) const;

  host::Library library_{GetParam()};
};

#define PELMO_INSTANTIATE_FOR_EACH_BUILD(Suite)                          \
  INSTANTIATE_TEST_SUITE_P(, Suite, testing::ValuesIn(host::all_builds), \
                           [](const auto& test) { return host::name_of(test.param); })

}  // namespace pelmo::test
