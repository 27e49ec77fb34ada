// The single-pixel reads and writes.

#include <bit>
#include <cfenv>
#include <climits>

#include "tests/support/each_build.h"

namespace pelmo::test {
namespace {

using SinglePixel = EachBuild;
PELMO_INSTANTIATE_FOR_EACH_BUILD(SinglePixel);

using enum Transposed::Slot;
using reference::Point;
// The float lies a little above 1 / 255. Expected values are written as texel * k, not texel /
// 255, so that they round as a scaled read does.
constexpr float k = 1.0f / 255;

TEST_P(SinglePixel, KnownAnswers) {
  const FencedImage rising({2}, {0, 255}), falling({2}, {255, 0}), threes({4}, {3, 0, 3, 0});
  const FencedImage row({3}, {200, 100, 50}), layers({1, 1, 4}, {10, 11, 12, 13});
  // Blending the bytes first gives 191.25, and 191.25 * k rounds to the float just above 0.75
  // because k is a little too large. Scaling first gives 255 * k, which rounds to 1, and then 0.75
  // exactly. That last bit tells the two orders apart.
  const float above_three_quarters = std::nextafter(0.75f, 1.0f);
  const struct {
    const char* what;
    Transposed::Slot block;
    std::size_t sampler;
    const FencedImage& image;
    Point coord;
    float expected;
  } cases[] = {
      // The fast path scales after the x blend; the border and wrap paths scale before it.
      {"fast path", read_2d_ff, linear | border, rising, {1.25f, 0.5f}, above_three_quarters},
      {"border path", read_2d_ff, linear | border, rising, {1.25f, 1}, 0.375f},
      {"wrap path", read_2d_ff, normalized | linear | repeat, falling, {0.125f, 0.5f}, 0.75f},
      {"3D wrap", read_3d_ff, normalized | linear | repeat, threes, {0.0625f}, 0.75f * (3 * k)},
      {"3D fast", read_3d_ff, normalized | linear | repeat, threes, {0.5625f}, 2.25f * k},
      {"1D fades", read_1d_ff, linear | border, row, {3.25f, 0.5f}, 50 * k - 0.75f * (50 * k)},

      {"NaN blends", read_2d_ff, linear | border, row, {nan, 0.5f}, nan},
      {"but not in 1D", read_1d_ff, linear | border, row, {nan, 0.5f}, 0},
      {"nor in a row outside", read_2d_ff, linear | border, row, {nan, inf}, 0},
      {"infinity is outside", read_2d_ff, linear | border, row, {-inf, 0.5f}, 0},
      {"NaN is the last texel", read_2d_ff, linear | edge, row, {nan, nan}, 50 * k},
      {"a 1D read keeps to its row", read_1d_ff, linear | border, row, {1.5f, nan}, 100 * k},

      {"-0 is inside", read_2d_ff, nearest | border, row, {-0.0f, 0}, 200 * k},
      {"-0.25 is not", read_2d_ff, nearest | border, row, {-0.25f, 0}, 0},
      {"fraction rounds to 1", read_2d_ff, normalized | repeat, row, {-0x1p-30f, 0}, 200 * k},
      {"huge repeat", read_2d_ff, normalized | repeat, row, {3e9f, 0}, 200 * k},
      {"huge odd mirror", read_2d_ff, normalized | mirror, row, {0x1p23f + 1, 0}, 50 * k},

      {"layers tie to even", read_2d_arr_ff, nearest | border, layers, {0, 0, 2.5f}, 12 * k},
      {"and do not scale", read_2d_arr_ff, normalized | repeat, layers, {0, 0, 1}, 11 * k},
      {"NaN is the last layer", read_1d_arr_ff, linear | border, layers, {0.5f, -8, nan}, 13 * k},
  };
  for (const auto& c : cases) {
    // Bits are compared, not values: a NaN can then match the expected NaN, and -0 does not pass
    // for 0.
    EXPECT_EQ(bits(read(c.block, c.sampler, c.image, c.coord)), bits(c.expected)) << c.what;
  }
}

// Runs the reference and the build on the same random calls in the same rounding mode and wants
// equal bits. The reference goes first, since it also tells whether the call may be made at all.
TEST_P(SinglePixel, SampledReadsMatchTheReference) {
  Coverage coverage;
  for (const Rounding& rounding : rounding_modes) {
    SCOPED_TRACE(rounding.name);
    const RoundingIn in_mode(rounding);
    for (unsigned seed = 0; seed < rounding.seeds(sweep_seeds(60)); ++seed) {
      for (const auto& [block, shape] : {std::pair{read_1d_ff, reference::Shape{1}},
                                         {read_2d_ff, {2}},
                                         {read_3d_ff, {3}},
                                         {read_1d_arr_ff, {1, true}},
                                         {read_2d_arr_ff, {2, true}}}) {
        // Seeded afresh for each family, so the rounding mode, seed and slot in a failure message
        // are enough to replay its image and calls.
        Random random(seed);
        FencedImage image({random.between(1, 9), shape.axes == 1 ? 1 : random.between(1, 5),
                           random.between(1, 4)},
                          random);
        // Lane 0 alone holds a number, so a read that scaled by another lane would give NaN.
        image.set_scale({random.pick({k, 0.01f}), nan, nan, nan});
        image.descriptor.write_constants = nullptr;

        for (int call = 0; call < 400; ++call) {
          const std::size_t s = all_samplers[call % 16];
          const reference::Sampler sampler = model_of(s);
          Point coord;
          for (int a = 0; a < 3; ++a) {
            // The layer of an array is counted in layers even under a normalized sampler, so
            // normalized ranges are for the real axes alone.
            coord[a] = random.coordinate(image.extent(a), sampler.normalized && a < shape.axes);
          }
          // The centre of the single row, normalized or not, because the extent is 1.
          if (shape.axes == 1) coord[1] = 0.5f;

          const float expected = reference::read_pixel(image.model, shape, sampler, coord);
          // A call that needs a texel outside the image is dropped before the build runs it,
          // because the build could read beyond the texels.
          if (breaks_callers_limits(image.model, s)) continue;
          ASSERT_EQ(bits(read(block, s, image, coord)), bits(expected))
              << "slot " << block + s << ", seed " << seed << ", " << image.description() << ", at "
              << shown(coord);
        }
        coverage.add(image.model);
      }
    }
  }
  // Without this the sweep could pass while its random coordinates missed a whole path.
  coverage.expect_reached({"fast", "border", "wrap"});
}

// A 1D image, or each layer of a 1D array, is one row: lane 1 may be 0.5, or 0 with a row pitch of
// 0, which puts row −1 on row 0. Either way every slot of the 1D blocks reads the same.
TEST_P(SinglePixel, OneDimensionalRowsReadAlikeEitherWay) {
  const FencedImage row({3}, {200, 100, 50}), layers({3, 1, 2}, {200, 100, 50, 7, 9, 250});
  for (const auto& [block, image] :
       {std::pair{read_1d_ff, &row}, std::pair{read_1d_arr_ff, &layers}}) {
    ImageDescriptor flat = image->descriptor;
    flat.row_pitch = 0;
    for (const std::size_t s : all_samplers) {
      for (const float x : {0.5f, 1.25f, 1.5f, 2.5f}) {
        // Both images are 3 texels wide, so dividing by 3 normalizes for either.
        const float c = s & normalized ? x / 3 : x;
        EXPECT_EQ(bits(read(block, s, &flat, {c, 0, 1})),
                  bits(read(block, s, *image, {c, 0.5f, 1})))
            << "slot " << block + s << " at " << c;
      }
    }
  }
}

// The slots of one shape whose reads take integer coordinates or give integer results. Each is the
// slot for sampler 0, and the sampler index is added to it.
struct TexelFamilies {
  reference::Shape shape;
  Transposed::Slot fi, ii, ui, if_, uf;
};

constexpr TexelFamilies texel_families[] = {
    {{2}, read_2d_fi, read_2d_ii, read_2d_ui, read_2d_if, read_2d_uf},
    {{3}, read_3d_fi, read_3d_ii, read_3d_ui, read_3d_if, read_3d_uf},
    {{2, true}, read_2d_arr_fi, read_2d_arr_ii, read_2d_arr_ui, read_2d_arr_if, read_2d_arr_uf}};

// The lanes are reinterpreted, not converted, so an unsigned result can be held against an int:
// texels of 0 to 255 have the same bits in both.
template <class Vector, class Lane>
bool holds_four_times(Vector pixel, Lane value) {
  return std::bit_cast<std::array<Lane, 4>>(pixel) == std::array{value, value, value, value};
}

TEST_P(SinglePixel, IntegerCoordinatesAndResultsMatchTheReference) {
  for (const Rounding& rounding : rounding_modes) {
    SCOPED_TRACE(rounding.name);
    const RoundingIn in_mode(rounding);
    for (unsigned seed = 0; seed < rounding.seeds(sweep_seeds(60)); ++seed) {
      for (const TexelFamilies& family : texel_families) {
        Random random(seed);
        FencedImage image({random.between(1, 9), random.between(1, 5), random.between(1, 4)},
                          random);
        image.descriptor.write_constants = nullptr;

        // Integer results need no constant, but for the rounding of a layer without SSE4.1.
        ImageDescriptor bare = image.descriptor;
        // The copy was taken after the write constants were cleared, so here it loses both sets,
        // and an integer read that touched either would fault.
        if (!family.shape.layered || GetParam() != Build::SSE3) bare.read_constants = nullptr;
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << image.description());

        for (int call = 0; call < 90; ++call) {
          // Samplers 0, 1 and 2 are none, border and edge; integer coordinates are not tried with
          // repeat or mirror.
          const std::size_t s = call % 3;
          const auto index = [&](int a) {
            // Mostly from -1 to the extent, which steps just past both ends; one draw in ten is a
            // far value, where index arithmetic could overflow.
            return random.one_in(10) ? random.pick({INT_MIN, INT_MAX, 1 << 24})
                                     : random.between(-1, image.extent(a));
          };
          // Lane 3 gets an arbitrary index that the reference is not given, so it must not affect
          // the result.
          const Int4 at = {index(0), index(1), index(2), index(0)};
          const int texel = reference::read_at_index(image.model, family.shape, reference::Mode(s),
                                                     {at[0], at[1], at[2]});
          if (breaks_callers_limits(image.model, s)) continue;
          // The float read gets the full descriptor because its result is scaled. The other two
          // must give the plain byte, or 0 outside under clamp to border.
          ASSERT_TRUE(holds_four_times(entry(family.fi, s).read_fi(image, at), float(texel) * k) &&
                      holds_four_times(entry(family.ii, s).read_ii(&bare, at), texel) &&
                      holds_four_times(entry(family.ui, s).read_ui(&bare, at), texel))
              << "slot " << family.fi + s << " at " << at[0] << ", " << at[1] << ", " << at[2];
        }

        for (int call = 0; call < 160; ++call) {
          // The first eight entries are the nearest samplers; the linear ones start at 16.
          const std::size_t s = all_samplers[call % 8];
          const auto along = [&](int a) {
            return random.coordinate(image.extent(a), s & normalized);
          };
          const Point c = {along(0), along(1), along(2)};
          const int texel = reference::read_nearest(image.model, family.shape, model_of(s), c);
          if (breaks_callers_limits(image.model, s)) continue;
          const Float4 coord = {c[0], c[1], c[2], nan};
          ASSERT_TRUE(holds_four_times(entry(family.if_, s).read_if(&bare, coord), texel) &&
                      holds_four_times(entry(family.uf, s).read_uf(&bare, coord), texel))
              << "slot " << family.if_ + s << " at " << shown(c);
        }
      }
    }
  }
}

// Keeps a model of all the texels and compares the whole image after every write, so a stray byte
// is caught at the call that stored it.
TEST_P(SinglePixel, WritesStoreOneConvertedByte) {
  for (const Rounding& rounding : rounding_modes) {
    const RoundingIn in_mode(rounding);
    Random random(1);
    FencedImage image({5, 4, 3}, random);
    image.descriptor.read_constants = nullptr;
    ImageDescriptor bare = image.descriptor;
    bare.write_constants = nullptr;
    std::vector<std::uint8_t> expected = image.texels();

    for (int call = 0; call < 3000; ++call) {
      const bool volume = call % 2;
      // A 2D write gets a random z too, and lane 3 holds -1; neither may move the byte.
      const Int4 at = {random.between(0, 4), random.between(0, 3), random.between(0, 2), -1};
      // Texels are packed here as 5 to a row and 20 to a slice: {4, 3, 2} is 4 + 15 + 40 = 59, the
      // last of 60. A 2D write stays in slice 0.
      std::uint8_t& byte = expected[at[0] + 5 * at[1] + (volume ? 20 * at[2] : 0)];
      const float intensity = random.intensity();
      const int number = random.between(-1000, 1000);

      if (call % 3 == 0) {
        entry(volume ? write_3d_fi : write_2d_fi).write_fi(image, Float4{intensity, nan, 1, 0}, at);
      } else if (call % 3 == 1) {
        entry(volume ? write_3d_ii : write_2d_ii).write_ii(&bare, Int4{number, 1, 2, 3}, at);
      } else {
        entry(volume ? write_3d_ui : write_2d_ui).write_ui(&bare, Uint4{unsigned(number), 1}, at);
      }
      // An integer keeps its low eight bits, without clamping: 300 is stored as 44 and -1 as 255.
      byte = call % 3 == 0 ? reference::stored_byte(intensity) : std::uint8_t(number);
      ASSERT_EQ(image.texels(), expected) << "rounding " << rounding.name << ", call " << call;
    }
  }
}

// An intensity of 0.5 scales to 127.5, which becomes 128 to nearest and 127 downward; 0.001 scales
// to 0.255, which upward takes to 1. Infinities clamp to 255 and 0, and NaN gives 0.
TEST_P(SinglePixel, ConvertPixelRoundsInTheCurrentMode) {
  const struct {
    float intensity;
    int mode, byte;
  } cases[] = {{0.5f, FE_TONEAREST, 128},     {2.5f / 255, FE_TONEAREST, 2},
               {3.5f / 255, FE_TONEAREST, 4}, {inf, FE_TONEAREST, 255},
               {-inf, FE_TONEAREST, 0},       {nan, FE_TONEAREST, 0},
               {0.5f, FE_DOWNWARD, 127},      {0.001f, FE_UPWARD, 1}};
  const WriteConstants constants;
  for (const auto& c : cases) {
    // Starting at element 1 puts the pixel 4 bytes past a 16-byte boundary, so a load that needs
    // alignment would fault. The NaN channels must not matter.
    alignas(16) const float unaligned[] = {0, c.intensity, nan, nan, nan};
    std::array<std::uint8_t, 3> bytes = {9, 9, 9};
    // The mode is set around the call alone, so that the comparison and its message run in the
    // default mode.
    std::fesetround(c.mode);
    entry(convert_pixel).convert_pixel(unaligned + 1, &bytes[1], &constants.anchor);
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 3>{9, std::uint8_t(c.byte), 9})) << c.intensity;
  }
}

}  // namespace
}  // namespace pelmo::test
