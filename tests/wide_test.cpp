// The reads and writes of four and eight pixels.

#include <algorithm>
#include <bit>
#include <cfenv>

#include "tests/support/each_build.h"

namespace pelmo::test {
namespace {

using Wide = EachBuild;
PELMO_INSTANTIATE_FOR_EACH_BUILD(Wide);

Quad four_times(float value) { return {value, value, value, value}; }

TEST_P(Wide, ThePathShowsInTheLastBit) {
  const FencedImage image({16, 2}, {0, 0, 100, 200});
  // Neighbouring floats, both next to 150 / 255. At x = 3 the texels 100 and 200 blend half and
  // half, and the order of blending and scaling decides which of the two comes out.
  constexpr float raw = 0.58823532f, scaled = 0.58823538f;
  const struct {
    const char* what;
    Quad x;
    float first_pixel;
  } cases[] = {{"paired run", {3, 5, 7, 9}, raw},
               {"run of four", {3, 4, 5, 6}, scaled},
               {"gather", {3, 5, 7, 10}, scaled},
               {"border", {3, 5, 7, -5}, scaled},
               {"infinity, x blend skipped", {inf, 2.5f, 3.5f, 5.5f}, 0},
               {"infinity, x blend made", {inf, 2.3f, 3.5f, 5.5f}, nan}};
  // The first lane's coordinate is the same in the first four cases, so a change in its bits comes
  // from the other lanes, whose spacing selects the path. In the infinity cases 2.5, 3.5 and 5.5
  // are texel centres that need no blend; 2.3 is not, and the blend made for it turns the infinite
  // lane into NaN.
  for (const Layout layout : both_layouts) {
    for (const auto& c : cases) {
      const Quad values = read4_2d(layout, linear | border, image, c.x, four_times(0.5f));
      EXPECT_EQ(bits(values[0]), bits(c.first_pixel)) << c.what;
    }
  }
}

TEST_P(Wide, TrilinearKnownAnswers) {
  // Texels run along x first, then y, then z, so 50 lies at (1, 0, 1) and 200 at (1, 1, 1). The
  // first case has weights 0.75, 0.25 and 0.375, which give 24.7265625 / 255.
  const FencedImage cube({2, 2, 2}, {0, 0, 0, 1, 0, 50, 0, 200});
  // With the border sampler at (2.125, 1.125, 0.875) the only lit texel gets a weight of 0.375 on
  // each axis: 50 * 0.052734375 / 255.
  const FencedImage one_texel({2, 2, 2}, {0, 0, 0, 0, 0, 50, 0, 0});
  const struct {
    const FencedImage& image;
    std::size_t sampler;
    reference::Point at;
    std::uint32_t expected;
  } cases[] = {{cube, none, {1.25f, 0.75f, 0.875f}, 0x3DC6969A},
               {cube, normalized | edge, {0.625f, 0.375f, 0.4375f}, 0x3DC6969A},
               {one_texel, border, {2.125f, 1.125f, 0.875f}, 0x3C29696B},
               {cube, border, {inf, 0.5f, 0.5f}, bits(nan)},
               {cube, normalized | repeat, {1, -1, 5e9f}, 0x3DFBFBFD},
               {cube, normalized | repeat, {0.8f, 0.1f, 0.95f}, 0x3E4E703E},
               {cube, normalized | mirror, {-0.3f, 1.3f, 0.3f}, 0x3BF8232F},
               {cube, normalized | mirror, {0.3f, 0.7f, 1.7f}, 0x3BF8231C}};
  // Whole numbers under repeat fall on the seam, where each axis blends its last and first texel
  // equally: the mean 251 / 8, over 255. The two mirror cases fold to the same point, but their
  // coordinates round differently, so the expected bits differ at the end.
  for (const Layout layout : both_layouts) {
    for (const auto& c : cases) {
      const Quad values = read4_3d(layout, linear | c.sampler, c.image, four_times(c.at[0]),
                                   four_times(c.at[1]), four_times(c.at[2]));
      // The four lanes get equal coordinates, so one expected pattern serves for all of them.
      EXPECT_EQ(bits(values), std::vector(4, c.expected)) << shown(c.at);
    }
  }
}

TEST_P(Wide, TheLastTexelHasNoNeighbourInAnyRoundingMode) {
  const FencedImage image({2, 2}, {0, 0, 0, 128});  // 128 scales without rounding
  for (const int mode : {FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    // 1.75 lies a quarter texel past the last centre, so a plain blend would want texel 2, which
    // does not exist. The image is packed against its fence, so a read past the last texel faults.
    const Quad corner = four_times(1.75f);
    const Quad values = read4_2d(Layout::transposed, linear | edge, image, corner, corner);
    // Back to nearest before the check, so that the expected value and the test framework's own
    // work run in the default mode.
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(values, four_times(128 * (1.0f / 255))) << "rounding mode " << mode;
  }
}

// On a texel centre the weight is 0.0, or −0.0 when rounding downward, and the pair is one texel.
// Blending a zero texel with a brighter neighbour instead would give −0.0 there. Four centres along
// a row of zeros take the row's own fast path.
TEST_P(Wide, ATexelCentreReadsOneTexelInAnyRoundingMode) {
  const FencedImage image({2, 2, 2}, {0, 255, 255, 255, 255, 255, 255, 255});
  // The fifth texel is bright, so a run over the first four would show it if the last lane blended
  // with its neighbour.
  const FencedImage row({5, 2}, {0, 0, 0, 0, 255, 255, 255, 255, 255, 255});
  const Quad centre = four_times(0.5f), along_the_row = {0.5f, 1.5f, 2.5f, 3.5f};
  for (const Rounding& rounding : rounding_modes) {
    const RoundingIn in_mode(rounding);
    for (const std::size_t s : {linear | none, linear | border, linear | edge}) {
      // Compares bits because -0.0 == 0.0 holds for floats and would hide the wrong sign.
      EXPECT_EQ(bits(read(Transposed::read_2d_ff, s, image, {0.5f, 0.5f})), 0) << rounding.name;
      EXPECT_EQ(bits(read(Transposed::read_3d_ff, s, image, {0.5f, 0.5f, 0.5f})), 0)
          << rounding.name;
      for (const Layout layout : both_layouts) {
        EXPECT_EQ(bits(read4_2d(layout, s, image, centre, centre)), std::vector(4, 0u))
            << rounding.name;
        EXPECT_EQ(bits(read4_3d(layout, s, image, centre, centre, centre)), std::vector(4, 0u))
            << rounding.name;
        EXPECT_EQ(bits(read4_2d(layout, s, row, along_the_row, centre)), std::vector(4, 0u))
            << rounding.name;
      }
    }
  }
}

// Four coordinates on an axis: scattered, or evenly spaced with now and then one out of line.
Quad random_lanes(Random& random, int extent, bool is_normalized, float spacing) {
  const bool scattered = random.one_in(4);
  // Starts early enough for a run to fit: extent 20 and spacing 2 leave 14 for the start, and the
  // fourth lane lies 6 further on. A spacing of -1 lets the start lie up to three texels further
  // out instead, from where the run comes back in. Small extents stop at 1, so their runs may
  // leave the image.
  const float first = random.position(std::max(1, extent - int(3 * spacing)), random.one_in(4));
  Quad lanes;
  for (int n = 0; n < 4; ++n) {
    // Even in a spaced run each lane has a chance of 1 in 24 to be replaced, which breaks the
    // pattern at a single lane.
    lanes[n] = scattered || random.one_in(24)
                   ? random.coordinate(extent, is_normalized)
                   : (first + spacing * float(n)) / float(is_normalized ? extent : 1);
  }
  return lanes;
}

TEST_P(Wide, ReadsMatchTheReference) {
  Coverage coverage;
  for (const Rounding& rounding : rounding_modes) {
    SCOPED_TRACE(rounding.name);
    const RoundingIn in_mode(rounding);
    for (unsigned seed = 0; seed < rounding.seeds(sweep_seeds(60)); ++seed) {
      Random random(seed);
      FencedImage image({random.between(1, 20), random.between(1, 5), random.between(1, 4)},
                        random);
      // Four different scales on odd seeds, so that a scale applied to the wrong channel changes
      // the result.
      if (seed % 2) image.set_scale({0.01f, 0.003f, 0.7f, 1.0f / 255});
      // A read has no business with the write constants; one that followed this pointer would
      // crash.
      image.descriptor.write_constants = nullptr;

      for (int call = 0; call < 640; ++call) {
        // Sixteen samplers times two layouts repeat every 32 calls, so each pair gets 20 calls per
        // image.
        const std::size_t s = all_samplers[call % 16];
        const reference::Sampler sampler = model_of(s);
        const Layout layout = both_layouts[call / 16 % 2];
        const auto lanes = [&](int axis) {
          // Only x gets a spacing. With 0 the lanes on y and z are equal unless scattered or
          // replaced, as in a read along one row.
          const float spacing = axis == 0 ? random.pick({1.0f, 2.0f, 1.1f, -1.0f}) : 0;
          return random_lanes(random, image.extent(axis), sampler.normalized, spacing);
        };
        const std::array<Quad, 2> x = {lanes(0), lanes(0)}, y = {lanes(1), lanes(1)};
        const Quad z = lanes(2);
        // Puts the two quads end to end: lanes 0 to 3 are x[0] and lanes 4 to 7 are x[1].
        const auto x8 = std::bit_cast<Octet>(x), y8 = std::bit_cast<Octet>(y);
        const auto arguments = [&] {
          return testing::Message() << "sampler " << s << ", layout " << int(layout) << ", seed "
                                    << seed << ", " << image.description() << ", x " << shown(x8)
                                    << ", y " << shown(y8) << ", z " << shown(z);
        };

        const Quad low = reference::read4_2d(image.model, sampler, x[0], y[0]);
        // Asked after each reference read and given only the model and the sampler, so what it
        // knows of the coordinates comes from the model; keep this order. When the first four
        // lanes fail, the wider and the 3D read are skipped too, since both use them.
        if (breaks_callers_limits(image.model, s)) continue;
        ASSERT_EQ(bits(read4_2d(layout, s, image, x[0], y[0])), bits(low)) << arguments();

        // A read of eight must equal two reads of four, bit for bit. If only the upper half breaks
        // the limits, the 3D comparison below still runs.
        const Quad high = reference::read4_2d(image.model, sampler, x[1], y[1]);
        if (!breaks_callers_limits(image.model, s)) {
          ASSERT_EQ(bits(read8_2d(layout, s, image, x8, y8)),
                    bits(std::bit_cast<Octet>(std::array{low, high})))
              << arguments();
        }

        const Quad in_3d = reference::read4_3d(image.model, sampler, x[0], y[0], z);
        if (!breaks_callers_limits(image.model, s)) {
          ASSERT_EQ(bits(read4_3d(layout, s, image, x[0], y[0], z)), bits(in_3d)) << arguments();
        }
      }
      coverage.add(image.model);
    }
  }
  // Random inputs prove nothing about a path they never take, so the sweep also has to reach each
  // path named here.
  coverage.expect_reached({"nearest run", "nearest gather", "nearest border", "run of four",
                           "paired run", "gather", "border"});
}

TEST_P(Wide, WritesStoreOnlyTheirOwnBytes) {
  // The limits differ between channels, so a lane that used its neighbour's limit would store
  // another byte.
  const Float4 upper_clamp = {1, 0.5f, 2, 1}, unorm_max = {255, 255, 200, 100};
  for (const Rounding& rounding : rounding_modes) {
    const RoundingIn in_mode(rounding);
    for (unsigned seed = 0; seed < rounding.seeds(sweep_seeds(12)); ++seed) {
      Random random(seed);
      FencedImage image({13, 3}, random);
      // The counterpart of the read test: a write that followed this pointer would crash.
      image.descriptor.read_constants = nullptr;
      image.write_constants.upper_clamp = upper_clamp;
      image.write_constants.unorm_max = unorm_max;
      // Carried from call to call and never reset, so each comparison also covers what the earlier
      // writes left behind.
      std::vector<std::uint8_t> expected = image.texels();

      for (int call = 0; call < 100; ++call) {
        const int count = random.pick({4, 8});
        // Keeps the write inside one row: eight pixels start at 0 to 5, four at 0 to 9.
        const int x = random.between(0, 13 - count), y = random.between(0, 2);
        std::vector<float> intensities(count);
        for (int n = 0; n < count; ++n) {
          intensities[n] = random.intensity();
          // texels() leaves out the padding, so a row is 13 bytes here whatever the image's pitch.
          // The limits repeat after four pixels, and pixel 5 of a wide write uses entry 1.
          expected[x + n + 13 * y] =
              reference::stored_byte(intensities[n], upper_clamp[n % 4], unorm_max[n % 4]);
        }
        write_wide(both_layouts[call % 2], image, intensities, x, y);
        // Compares the whole image, not just the written pixels, so a byte changed in another
        // texel fails too.
        ASSERT_EQ(image.texels(), expected)
            << "rounding " << rounding.name << ", seed " << seed << ", call " << call;
      }
    }
  }
}

}  // namespace
}  // namespace pelmo::test
