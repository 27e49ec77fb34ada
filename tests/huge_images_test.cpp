// Images at the limits of the descriptor: axes longer than 2^23 and pitches close to 2^32.

#include "tests/support/each_build.h"

namespace pelmo::test {
namespace {

using HugeImages = EachBuild;
PELMO_INSTANTIATE_FOR_EACH_BUILD(HugeImages);

constexpr float k = 1.0f / 255;

// On this axis, size − 0.5 rounds up to size: one past the last texel.
constexpr int long_axis = (1 << 23) + 2;

// Floats from 2^23 to 2^24 are whole numbers, so 8388610 - 0.5 is a tie that rounds to the even
// 8388610. Likewise 1 - 2^-30 rounds to 1.0f, which is what the repeat case aims at.
TEST_P(HugeImages, TheFarEndOfALongAxisStaysInside) {
  const FencedImage row({long_axis}, {7});
  row.at(long_axis - 1) = 99;
  const struct {
    std::size_t sampler;
    float end, expected;
  } cases[] = {{linear | edge, long_axis, 99 * k},
               {normalized | linear | edge, 1, 99 * k},
               {normalized | linear | mirror, 1, 99 * k},
               {normalized | linear | repeat, -0x1p-30f, 7 * k}};

  // The same bytes serve as one long row, as one long column and as one long pile of slices.
  for (int axis = 0; axis < 3; ++axis) {
    std::array extent = {1, 1, 1};
    extent[axis] = long_axis;
    const ImageDescriptor image =
        host::describe_image(row.descriptor.data, {extent[0], extent[1], extent[2]}, 1, 1);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "axis " << axis << ", sampler " << c.sampler);
      // On an axis of extent 1, 0.5 is the centre of the only texel, in texel units and normalized
      // alike, so the two short axes add no blending.
      reference::Point at = {0.5f, 0.5f, 0.5f};
      at[axis] = c.end;
      const auto lanes = [&](int a) { return Quad{at[a], at[a], at[a], at[a]}; };

      EXPECT_EQ(read(Transposed::read_3d_ff, c.sampler, &image, at), c.expected);
      EXPECT_EQ(read4_3d(Layout::transposed, c.sampler, &image, lanes(0), lanes(1), lanes(2))[0],
                c.expected);
      if (axis == 2) continue;
      EXPECT_EQ(read(Transposed::read_2d_ff, c.sampler, &image, at), c.expected);
      EXPECT_EQ(read(Transposed::read_2d_arr_ff, c.sampler, &image, at), c.expected);
      EXPECT_EQ(read4_2d(Layout::pixel_major, c.sampler, &image, lanes(0), lanes(1))[0],
                c.expected);
      EXPECT_EQ(read_array(Layout::transposed, c.sampler, &image,
                           {0, 8, {at[0], at[1]}, {0x1p-40f, 0x1p-40f}})[0],
                c.expected);
    }
  }
}

TEST_P(HugeImages, LinesOverTheEndOfALongRowMatchTheReference) {
  Random random(1);
  for (const int width : {(1 << 23) - 1, 1 << 23, long_axis, (1 << 24) - 1}) {
    FencedImage image({width}, {});
    for (int i = width - 64; i < width; ++i) image.at(i) = random.between(1, 255);

    for (int call = 0; call < 600; ++call) {
      const std::size_t s = random.pick({nearest | border, linear | border, linear | edge});
      // With step 1 both starts put the first element 0 to 40 texels before the end, plus the
      // fraction. Start 0 carries the large number in the origin, the other start carries it in
      // the element numbers, and the two round differently.
      const int start = random.pick({0, width - 40});
      const reference::Line line = {
          start,
          std::size_t(random.between(1, 64)),
          {float(width - start - random.between(0, 40)) + random.pick({0.0f, 0.5f, 0.7f}), 0.5f},
          {random.pick({1.0f, 1.0f, -1.0f, 2.0f, 0.75f}), 0}};
      // The same parity picks the reference's transposed flag and the entry of both_layouts, so
      // the second entry there has to be the transposed layout.
      const auto expected =
          reference::read_array(image.model, reference::Sampler(s), call % 2, line);
      // A texel outside the image reads as 0 in the reference and only sets this flag, so without
      // the check a wrong expectation could pass unnoticed.
      ASSERT_FALSE(image.model.left_the_image);
      ASSERT_EQ(bits(read_array(both_layouts[call % 2], s, image, line)), bits(expected))
          << "width " << width << ", call " << call;
    }
  }
}

TEST_P(HugeImages, OffsetsAreNotCutTo32Bits) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
  Random random(1);
  // At this pitch row 1 is already past a signed 32-bit offset, and row 2, at 0x1E0000000, is past
  // an unsigned one.
  FencedImage image({16, 6}, 0xF0000000, Flush::end);
  for (int n = 0; n < 16 * 6; ++n) image.at(n % 16, n / 16) = random.between(1, 255);

  for (const std::size_t s : {nearest | edge, nearest | border, linear | edge, linear | border}) {
    const reference::Sampler sampler(s);
    EXPECT_EQ(read(Transposed::read_2d_ff, s, image, {3.3f, 4.8f}),
              reference::read_pixel(image.model, {2}, sampler, {3.3f, 4.8f}));
    // With a linear sampler the reference sends these four steps to the row walk, the fixed row
    // pair, the diagonal walk and the generic path, in that order.
    for (const auto step : {std::array{1.0f, 0.0f}, {0.7f, 0}, {1, -1}, {0.9f, -0.2f}}) {
      const reference::Line line = {0, 20, {0.8f, 4.8f}, step};
      EXPECT_EQ(read_array(Layout::pixel_major, s, image, line),
                reference::read_array(image.model, sampler, false, line));
    }
  }
  // The texels were filled with 1 to 255, so a 0 in the last one can only come from this write.
  entry(Transposed::write_2d_ii).write_ii(image, Int4{}, Int4{15, 5});
  EXPECT_EQ(image.at(15, 5), 0);
}

}  // namespace
}  // namespace pelmo::test
