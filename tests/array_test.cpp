// The array reads and the row writes.

#include <algorithm>
#include <bit>
#include <cfenv>
#include <climits>

#include "tests/support/each_build.h"

namespace pelmo::test {
namespace {

using reference::Line;

class Array : public EachBuild {
 protected:
  // Compares a read with the reference, unless the reference finds the call outside the caller's
  // limits.
  testing::AssertionResult matches_reference(Layout layout, std::size_t sampler, FencedImage& image,
                                             const Line& line, unsigned seed) const {
    const auto expected =
        reference::read_array(image.model, model_of(sampler), layout == Layout::transposed, line);
    if (breaks_callers_limits(image.model, sampler)) return testing::AssertionSuccess();
    const auto read = read_array(layout, sampler, image, line);
    if (bits(read) == bits(expected)) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "sampler " << sampler << ", layout " << int(layout) << ", seed " << seed << ", "
           << image.description() << ", start " << line.start << ", count " << line.count
           << ", origin " << shown(line.origin) << ", step " << shown(line.step) << "\n  read "
           << shown(read) << "\n  expected " << shown(expected);
  }
};
PELMO_INSTANTIATE_FOR_EACH_BUILD(Array);
constexpr float k = 1.0f / 255;

TEST_P(Array, KnownAnswers) {
  const FencedImage row({1100}, {}), square({8, 8}, {3, 7});
  for (const auto& [column, byte] : {std::pair{0, 40},
                                     {4, 255},
                                     {10, 1},
                                     {11, 6},
                                     {103, 10},
                                     {104, 200},
                                     {1024, 24},
                                     {1097, 97}}) {
    row.at(column) = byte;
  }
  const float almost_1001 = 1001 - 0x1p-14f;
  // The fraction guard counts from the last element number: from 2^22 on, this origin fails it.
  const FencedImage corner({8, 4}, {0, 1, 1, 0, 0, 0, 0, 0, 0, 3, 22});
  const int near = (1 << 20) - 3, far = (1 << 22) - 3;
  const struct {
    const char* what;
    const FencedImage& image;
    std::size_t sampler;
    Line line;
    int element;
    float expected;
  } cases[] = {
      {"run weight", row, linear | edge, {4, 4, {0.3f, 0.5f}, {1, 0}}, 0, 0.8f},
      {"own weight", row, linear | none, {4, 4, {0.3f, 0.5f}, {1, 0}}, 0, 0.80000019f},
      {"sliding window", row, linear | edge, {100, 4, {3.7f, 0.5f}, {1, 0}}, 0, 0.18823534f},
      {"strided pairs", row, linear | edge, {0, 4, {10.75f, 0.5f}, {3, 0}}, 0, 0.0088235298f},
      {"backward pairs", row, linear | border, {0, 4, {10.75f, 0.5f}, {-2, 0}}, 0, 0.0088235298f},
      {"fixed row pair", row, linear | edge, {0, 4, {10.75f, 0.5f}, {2.01f, 0}}, 0, 0.0088235307f},
      {"step zero", corner, linear | edge, {near, 4, {2.1f, 1.1f}, {0, 0}}, 3, 0.0354509801f},
      {"guard fails", corner, linear | border, {far, 4, {2.1f, 1.1f}, {0, 0}}, 3, 0.0354509763f},
      {"diagonal", square, linear | edge, {0, 4, {1, 0.5f}, {1, 1}}, 0, 5 * k},
      {"fill for a negative start", row, linear | edge, {-30, 8, {4.5f, 0.5f}, {1, 0}}, 0, 40 * k},
      {"pads of an exit", row, linear | border, {0, 1, {-0.5f, 0.5f}, {1, 0}}, 1, 0},
      {"origin cap", row, linear | edge, {1, 4, {4e9f, 0.5f}, {-0x1p30f, 0}}, 0, 40 * k},
      {"run ignores a carry", row, border, {0, 100, {almost_1001, 0.5f}, {1, 0}}, 24, 24 * k},
      {"straddle group sees it", row, border, {0, 100, {almost_1001, 0.5f}, {1, 0}}, 96, 97 * k},
      {"numbers stall at 2^26", row, edge, {1 << 26, 8, {-0x1p26f, 0.5f}, {1, 0}}, 7, 40 * k},
  };
  for (const Layout layout : both_layouts) {
    for (const auto& c : cases) {
      EXPECT_EQ(read_array(layout, c.sampler, c.image, c.line)[c.element], c.expected) << c.what;
    }
  }
}

// The transposed row path rounds x at the start of its run and again at the end, and here the
// second rounding carries. The pixel-major one rounds each x once.
TEST_P(Array, TheLayoutsCarryXDifferentlyAlongARow) {
  const FencedImage row({1100}, {});
  row.at(1096) = 96;
  row.at(1097) = 97;
  const Line line = {1000, 100, {1 - 0x1p-14f - 0x1p-20f, 0.5f}, {1, 0}};
  EXPECT_EQ(read_array(Layout::pixel_major, nearest | border, row, line)[96], 96 * k);
  EXPECT_EQ(read_array(Layout::transposed, nearest | border, row, line)[96], 97 * k);
}

TEST_P(Array, NoElementsTouchNothing) {
  for (const Layout layout : both_layouts) {
    for (const std::size_t sampler : all_samplers) {
      EXPECT_TRUE(read_array(layout, sampler, nullptr, {0, 0, {1, 1}, {1, 0}}).empty());
    }
  }
}

// A line, in texels, that one of its elements ties to a place in or near the image. It may enter,
// cross, leave or miss it.
Line random_line(Random& random, const FencedImage& image) {
  Line line = {random.pick({0, 0, random.between(-40, 40), random.between(-70000, 70000)}),
               std::size_t(random.between(1, random.one_in(16) ? 300 : 48)),
               {},
               {}};
  const auto whole = [&] {
    return float(random.pick({1, 1, 1, 2, 3, 0, 7}) * random.pick({1, -1}));
  };
  // Exact fractions of a texel from a centre land on other centres now and then.
  const auto rational = [&] { return random.pick({0.5f, -0.5f, 0.25f, 0.125f, 0.1f, 1.5f}); };
  const auto fractional = [&] {
    return random.pick({random.real(-2.2f, 2.2f), 1.99f, 0.25f, rational()});
  };
  const auto tiny = [&] { return random.pick({6e-17f, 0x1p-12f, -0x1p-12f}); };
  switch (random.between(0, 9)) {
    case 0: line.step = {whole(), whole()}; break;
    case 1: line.step = {fractional(), random.real(-0.3f, 0.3f)}; break;
    case 2: line.step = {fractional(), 0}; break;
    case 3: line.step = {1, 0}; break;
    case 4: line.step = {rational(), random.pick({0.0f, rational(), whole()})}; break;
    case 5:
      line.step = random.one_in(2) ? std::array{tiny(), whole()} : std::array{whole(), tiny()};
      break;
    default: line.step = {whole(), 0};
  }
  const int tied = line.start + random.between(0, int(line.count) - 1);
  const bool on_centres = random.one_in(4);  // the tied element, on one axis or both
  for (int a : {0, 1}) {
    const int margin = random.pick({0, 0, 1, 6});
    float position = random.position(image.extent(a), margin);
    if (on_centres && (a == 0 || random.one_in(2))) position = std::floor(position) + 0.5f;
    line.origin[a] = position - line.step[a] * float(tied);
  }
  return line;
}

void make_hostile(Line& line, Random& random) {
  for (int a : {0, 1}) {
    if (random.one_in(4)) line.step[a] = random.hostile();
    if (random.one_in(4)) line.origin[a] = random.hostile();
  }
  if (random.one_in(2)) {
    line.start =
        random.pick({INT_MIN, INT_MAX - 2, 1 << 26, 1 << 24, -(1 << 24) - 9, 1 << 22, 2, -2});
    if (random.one_in(2)) line.origin[0] = 2.5f - line.step[0] * float(line.start);
  }
}

TEST_P(Array, ReadsMatchTheReference) {
  // The samplers with paths of their own get most of the calls.
  const std::array special = {linear | edge, linear | border, nearest | border};
  for (const Layout layout : both_layouts) {
    Coverage coverage;
    for (const Rounding& rounding : rounding_modes) {
      SCOPED_TRACE(rounding.name);
      const RoundingIn in_mode(rounding);
      for (unsigned seed = 0; seed < rounding.seeds(sweep_seeds(60)); ++seed) {
        Random random(seed);
        const int longest = seed % 5 ? 40 : 300;
        // Extents that are powers of two scale normalized coordinates exactly.
        const auto extent = [&](int most) {
          return seed % 3 ? random.between(1, most)
                          : 1 << random.between(0, std::bit_width(unsigned(most)) - 1);
        };
        FencedImage image({extent(longest), extent(longest / 2)}, random);
        if (seed % 4 == 0) image.set_scale({0.01f, 0.01f, 0.01f, 0.01f});
        image.descriptor.size[2] = nan;
        image.descriptor.slice_pitch = -1;

        for (int call = 0; call < 400; ++call) {
          const std::size_t s = call % 3 ? special[random.between(0, 2)] : all_samplers[call % 16];
          Line line = random_line(random, image);
          for (int a = 0; a < 2 && s & normalized; ++a) {
            line.origin[a] /= float(image.extent(a));
            if (!random.one_in(8)) line.step[a] /= float(image.extent(a));
          }
          if (random.one_in(5)) make_hostile(line, random);
          const bool guarded =
              s % 8 == border ? s != (normalized | linear | border) : s == special[0];
          image.descriptor.write_constants = guarded ? &image.write_constants.anchor : nullptr;

          ASSERT_TRUE(matches_reference(layout, s, image, line, seed));
        }
        coverage.add(image.model);
      }
    }

    coverage.expect_reached({"group loop", "outside row", "row copy", "row straddle"});
    coverage.expect_reached({"whole-span exit", "step zero", "out of range", "generic entry",
                             "generic inside", "generic exit", "row pair end",
                             "row pair interior"});
    coverage.expect_reached({"region", "straddle", "zero first row", "zero second row"});
    coverage.expect_reached({"aligned 1", "aligned 2", "aligned 3+", "sliding 1", "split 2",
                             "pairs 3+", "aligned -1", "aligned -2", "aligned -3+", "sliding -1",
                             "split -2", "pairs -3+"});
    coverage.expect_reached({"diagonal 0", "diagonal 1", "diagonal 2", "diagonal 3"});
  }
}

// Whole steps, and lines that stay on one column, in normalized coordinates on extents that are
// powers of two, and in texels where no path of its own walks them. Between the edges a kernel
// gives what the four-wide read gives, with the weights of the origin where every coordinate is
// exact, and with each element's own where not. Origins on centres, edges and quarters, and
// anywhere else, show whether it does.
TEST_P(Array, WholeStepsMatchTheReference) {
  const std::array samplers = {linear | normalized | edge,  linear | normalized | border,
                               linear | normalized | none,  linear | none,
                               nearest | normalized | edge, nearest | edge};
  for (const Layout layout : both_layouts) {
    for (const Rounding& rounding : rounding_modes) {
      SCOPED_TRACE(rounding.name);
      const RoundingIn in_mode(rounding);
      for (unsigned seed = 0; seed < rounding.seeds(sweep_seeds(30)); ++seed) {
        Random random(seed);
        // Now and then long lines cross a larger image, and more than a hundred elements of a
        // diagonal lie inside it.
        const bool long_lines = seed % 4 == 1;
        const host::Extent extent = {1 << random.between(0, 7), 1 << random.between(0, 6)};
        FencedImage image(long_lines ? host::Extent{512, 256} : extent, random);
        if (seed % 2) image.set_scale({0.01f, 0.01f, 0.01f, 0.01f});
        for (int call = 0; call < 200; ++call) {
          const std::size_t s = samplers[call % samplers.size()];
          const float whole = random.pick({1.0f, -1.0f, 2.0f, -2.0f, 3.0f, -3.0f});
          const std::array<float, 2> step = random.pick<std::array<float, 2>>(
              {{whole, 0}, {whole, 0}, {0, whole}, {whole, 1}, {1, whole}, {6e-17f, whole}});
          Line line = {random.pick({0, random.between(-40, 40), random.between(-70000, 70000)}),
                       std::size_t(random.between(1, long_lines ? 300 : 80)),
                       {},
                       step};
          const int tied = line.start + random.between(0, int(line.count) - 1);
          for (int a = 0; a < 2; ++a) {
            const float position = float(random.between(-8, image.extent(a) + 8)) +
                                   random.pick({0.5f, 0.0f, 0.25f, 0.75f, random.real(0, 1)});
            line.origin[a] = position - step[a] * float(tied);
            // Now and then an axis starts within half a texel of the edge, with bits finer than a
            // weight there holds. The first rounds to a tie four elements on.
            if (call % 8 == 4 * a) {
              line.start = 0;
              line.origin[a] = random.pick({0x1p-4f + 0x1p-22f + 0x1p-26f, -0.2f - 0x1p-26f});
            }
            if (s & normalized) {
              line.origin[a] /= float(image.extent(a));
              line.step[a] /= float(image.extent(a));
            }
          }
          ASSERT_TRUE(matches_reference(layout, s, image, line, seed));
        }
      }
    }
  }
}

// Along a walk an element's own weight changes where its coordinate passes a power of two. These
// long normalized diagonals pass y = 128 at each lane of a group, going down the rows and up them,
// with an origin whose last bit the spacing of floats past 128 rounds away. The x weight is the
// same everywhere.
TEST_P(Array, WeightsChangeWhereAWalkPassesAPowerOfTwo) {
  Random random(7);
  FencedImage image({512, 512}, random);
  const float below = 127.5f + 1311 * 0x1p-17f;
  for (const Layout layout : both_layouts) {
    for (const Rounding& rounding : rounding_modes) {
      SCOPED_TRACE(rounding.name);
      const RoundingIn in_mode(rounding);
      for (const std::size_t s : {linear | normalized | edge, linear | normalized | border}) {
        for (int passes = 120; passes < 124; ++passes) {
          for (const float step : {1.0f, -1.0f}) {
            // Element 0 lies just below 128, and the element `passes` of the line is the first on
            // the far side.
            const int start = step > 0 ? 1 - passes : -passes;
            const Line line = {start, 200, {300.75f / 512, below / 512}, {step / 512, step / 512}};
            ASSERT_TRUE(matches_reference(layout, s, image, line, 0));
          }
        }
      }
    }
  }
}

// A normalized nearest line reads as the same line in texels where scaling it by the extents
// changes no coordinate: on an axis that steps, the extent must be a power of two, and no product
// may overflow where the normalized sum does not. Nor may the path of the line in texels give
// other texels than its coordinates do.
TEST_P(Array, NormalizedNearestLinesScaleToTexelsOnlyWhereNothingRounds) {
  struct Case {
    host::Extent extent;
    std::array<float, 2> origin, step;
    std::size_t count = 24;
  };
  const std::array cases = {
      // In texels x would be infinity less infinity.
      Case{{16, 8}, {0x1p125f, 0.3f}, {-0x1p125f, 0}},
      Case{{16, 8}, {0.3f, -0x1p126f}, {0, 0x1p126f}},
      // x stays on an extent that is not a power of two, and y steps on one that is.
      Case{{12, 8}, {0.3f, -0.2f}, {0, 0.125f}},
      Case{{12, 8}, {0.05f, 0.1f}, {1.0f / 12, 0}},
      Case{{16, 8}, {0x1p-130f, 0x1p-140f}, {0x1p-16f, 0}},
      // In texels x starts 2^-22 short of 4 and steps by 1: the second element rounds to 5, and
      // a row copy would give it texel 4, in a line of one group or of three.
      Case{{32, 16}, {0.125f - 0x1p-27f, 0.9f}, {1.0f / 32, 0}, 2},
      Case{{32, 16}, {0.125f - 0x1p-27f, 0.9f}, {1.0f / 32, 0}, 12},
      // Along the last row, the last element is the last texel but the pad elements lie beyond
      // it, where a row copy would read past the end of the image.
      Case{{16, 8}, {5.5f / 16, 7.5f / 8}, {1.0f / 16, 0}, 10},
  };
  Random random(1);
  for (const Case& c : cases) {
    FencedImage image(c.extent, random);
    for (const std::size_t s : {nearest | normalized | none, nearest | normalized | border,
                                nearest | normalized | edge}) {
      for (const Layout layout : both_layouts) {
        const Line line = {0, c.count, c.origin, c.step};
        ASSERT_TRUE(matches_reference(layout, s, image, line, 0));
      }
    }
  }
}

// The line starts far from its origin, so its coordinates are inexact. The kernel and the four-wide
// read then disagree in the last bits, and the result shows which of them took a group.
TEST_P(Array, TheSlidingWindowStopsWhereItShould) {
  Random random(1);
  Coverage coverage;
  for (int width = 5; width <= 20; ++width) {
    FencedImage image({width, 2}, random);
    for (int variant = 0; variant < 24; ++variant) {
      const Layout layout = both_layouts[variant % 2];
      const std::size_t s = linear | (variant / 2 % 2 ? edge : border);
      const float step = variant / 4 % 2 ? 1 : -1;
      const float y = std::array{0.25f, 0.75f, 1.75f}[variant / 8];
      for (int column = -1; column < width; ++column) {
        const Line line = {
            int(step) * column, std::size_t(random.between(1, 24)), {0.6f, y}, {step, 0}};
        const auto expected = reference::read_array(image.model, reference::Sampler(s),
                                                    layout == Layout::transposed, line);
        ASSERT_EQ(bits(read_array(layout, s, image, line)), bits(expected))
            << "width " << width << ", variant " << variant << ", column " << column;
      }
    }
    coverage.add(image.model);
  }
  coverage.expect_reached({"window stops early", "right end texel", "left end texel"});
}

// Under clamp to border a row outside the image counts as zeros. Blending away from it takes the
// blend toward the row inside; blending toward it takes a product and a difference. The two forms
// part in the last bit under the directed rounding modes.
TEST_P(Array, ZeroRowsBlendAsStatedInEveryRoundingMode) {
  FencedImage image({256, 2}, {});
  for (int i = 0; i < 256; ++i) image.at(i, 0) = image.at(i, 1) = std::uint8_t(i);
  const auto in_use = [](float v) {  // kept from being folded under the rounding mode of the build
    const volatile float kept = v;
    return kept;
  };
  for (const int mode : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
    for (const float y : {0.2f, 1.8f}) {  // row −1 and row 0, or row 1 and row 2
      for (const float step : {1.0f, -1.0f}) {
        for (const Layout layout : both_layouts) {
          std::fesetround(mode);
          const float x = step > 0 ? 0.5f : 255.5f;
          const std::vector<float> values =
              read_array(layout, linear | border, image, {0, 256, {x, y}, {step, 0}});
          const float u = in_use(y) - 0.5f, weight = u - std::floor(in_use(u));
          std::vector<float> expected;
          for (int i = 0; i < 256; ++i) {
            const float texel = float(step > 0 ? i : 255 - i) * in_use(k);
            expected.push_back(y < 1 ? in_use(0) + weight * (texel - in_use(0))
                                     : texel - weight * in_use(texel));
          }
          std::fesetround(FE_TONEAREST);
          EXPECT_EQ(bits(values), bits(expected))
              << "rounding mode " << mode << ", y " << y << ", step " << step << ", layout "
              << int(layout);
        }
      }
    }
  }
}

// A line that keeps to the image, or to its first period under the repeat modes, reads as under
// clamp to edge, but not one that reaches the far edge, where the repeat wraps and the border
// begins, nor one that comes from a period before. On a narrow image, size × x can round up to the
// size from just below 1.
TEST_P(Array, LinesThatLeaveTheImageKeepTheirAddressMode) {
  Random random(3);
  for (const int width : {3, 5, 7, 16}) {
    FencedImage image({width, 4}, random);
    for (const std::size_t s : {nearest | normalized | repeat, nearest | normalized | mirror,
                                linear | normalized | repeat, linear | normalized | mirror,
                                nearest | normalized | border, nearest | border}) {
      const float edge = s & normalized ? 1.0f : float(width);
      for (const float last : {edge, std::nextafter(edge, 0.0f), 0.9f * edge}) {
        for (const Rounding& rounding : rounding_modes) {
          const RoundingIn in_mode(rounding);
          for (const Layout layout : both_layouts) {
            const float y = s & normalized ? 0.6f : 2.4f;
            const Line leftwards = {0, 13, {last, y}, {-edge / 16, 0}};
            const Line from_before = {0, 13, {-edge, y}, {edge / 8, 0}};
            EXPECT_TRUE(matches_reference(layout, s, image, leftwards, 0)) << rounding.name;
            EXPECT_TRUE(matches_reference(layout, s, image, from_before, 0)) << rounding.name;
          }
        }
      }
    }
  }
}

// Just inside the top edge, y − 0.5 rounds to −1: the walk's one row is row −1, a row of zeros.
// Its zeros also cover the group after the interior that only just leaves the row; the four-wide
// read would give that group −0.0 when rounding down.
TEST_P(Array, ARowOfZerosCoversTheGroupThatJustLeavesTheRow) {
  const FencedImage image({16, 2}, {});
  const float y = std::nextafter(-0.5f, 0.0f);
  const struct {
    float x, step;
  } cases[] = {{9.5f, 1}, {8.75f, 1}, {2.5f, 2}, {6.5f, -1}, {5.75f, -1}, {13.5f, -2}};
  for (const int mode : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
    for (const auto& c : cases) {
      for (const Layout layout : both_layouts) {
        std::fesetround(mode);
        const std::vector<float> values =
            read_array(layout, linear | border, image, {0, 8, {c.x, y}, {c.step, 0}});
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(bits(values), bits(std::vector<float>(8, 0.0f)))
            << "rounding mode " << mode << ", x " << c.x << ", step " << c.step << ", layout "
            << int(layout);
      }
    }
  }
}

// The same rounding on lines with fractional steps, in texel coordinates: a group whose pairs lie
// at −1 on one axis has no texel inside, and reads zeros, where a blend of zeros would give −0.0
// when rounding down.
TEST_P(Array, PairsThatRoundOutsideReadZerosInEveryRoundingMode) {
  const FencedImage image({16, 4}, {});
  const float just_inside = std::nextafter(-0.5f, 0.0f);
  const Line lines[] = {{0, 12, {just_inside, 0.6f}, {0, 0.3f}},
                        {0, 12, {0.6f, just_inside}, {0.7f, 0}},
                        {0, 12, {just_inside, just_inside}, {0, 0}}};
  for (const Rounding& rounding : rounding_modes) {
    for (const Line& line : lines) {
      for (const Layout layout : both_layouts) {
        const std::vector<float> values = [&] {
          const RoundingIn in_mode(rounding);
          return read_array(layout, linear | border, image, line);
        }();
        EXPECT_EQ(bits(values), bits(std::vector<float>(12, 0.0f)))
            << rounding.name << ", origin " << shown(line.origin) << ", layout " << int(layout);
      }
    }
  }
}

TEST_P(Array, RowWritesStoreOnlyTheirOwnBytes) {
  constexpr int width = 80;
  for (const Rounding& rounding : rounding_modes) {
    const RoundingIn in_mode(rounding);
    Random random(1);
    for (const Layout layout : both_layouts) {
      FencedImage image({width, 2}, random);
      image.descriptor.read_constants = nullptr;
      std::vector<std::uint8_t> expected = image.texels();
      const int channels = layout == Layout::pixel_major ? 4 : 1;
      WriteArray* write =
          entry(layout, PixelMajor::write_array_2d_fi, Transposed::write_array_2d_fi).write_array;

      for (int count = 0; count <= width; ++count) {
        const std::size_t size = (count * channels * sizeof(float) + 15) / 16 * 16;
        FencedSpan memory(size, Flush::end);
        auto* colours = reinterpret_cast<float*>(memory.open(0, size));

        for (int x = std::max(0, width - count - 16); x <= width - count; ++x) {
          const int y = x % 2;
          std::generate_n(colours, count * channels, [&] { return random.intensity(); });
          for (int i = 0; i < count; ++i) {
            expected[x + i + width * y] = reference::stored_byte(colours[i * channels]);
          }
          ASSERT_EQ(write(image, x, y, count, colours), 1);
          ASSERT_EQ(image.texels(), expected)
              << "rounding " << rounding.name << ", " << count << " texels from column " << x;
        }
      }
    }
  }
  EXPECT_EQ(entry(Transposed::write8_array_2d_fi).write8_array(), 1);
}

}  // namespace
}  // namespace pelmo::test
