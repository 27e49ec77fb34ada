/*
 * Calls the entry points of one build with plain arrays, checks what comes back and hands the
 * tests one value for each pixel. The test parameter picks the library; layout and sampler pick
 * the entry, and lanes that carry nothing are given odd values such as NaN. Results pass through
 * values_of, which undoes the layout and reports a pixel whose channels differ. Eight-wide and
 * array reads store into an OutputArray, where prepare must come before the call and
 * check_and_append_to after it. The remaining helpers compare and print floats and keep what the
 * reference recorded.
 */
#include "tests/support/each_build.h"

#include <algorithm>
#include <bit>
#include <sstream>
#include <utility>

#include "host/eight_wide.h"

namespace pelmo::test {
namespace {

// `floats` holds pixels of four channels in a layout; gives one value for each pixel.
std::vector<float> values_of(Layout layout, std::span<const float> floats) {
  const std::size_t count = floats.size() / 4;
  const auto channel = [&](std::size_t pixel, std::size_t c) {
    // For 8 pixels, channel 2 of pixel 3 is float 14 in pixel-major order and 19 when transposed,
    // where the channels follow each other in runs of 8.
    return floats[layout == Layout::pixel_major ? 4 * pixel + c : count * c + pixel];
  };
  std::vector<float> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    values[i] = channel(i, 0);
    for (std::size_t c = 1; c < 4; ++c) {
      // Adds a failure without stopping, so the value of channel 0 is still returned. Comparing
      // bits lets NaN match NaN.
      if (bits(channel(i, c)) != bits(values[i])) ADD_FAILURE() << "pixel " << i << " is not grey";
    }
  }
  return values;
}

// The vector must hold as many values as the array: more would overrun it, fewer would leave the
// last elements unset.
template <class Array>
Array as_array(const std::vector<float>& values) {
  Array array;
  std::ranges::copy(values, array.begin());
  return array;
}

Float4 vector(Quad lanes) { return std::bit_cast<Float4>(lanes); }
Float4Pair halves(Octet lanes) { return std::bit_cast<Float4Pair>(lanes); }

Quad values_of(Layout layout, const FourPixels& pixels) {
  return as_array<Quad>(values_of(layout, std::bit_cast<std::array<float, 16>>(pixels)));
}

// A destination array with marks before it and an unwritable page at or just after its end.
class OutputArray {
 public:
  float* prepare(std::size_t floats, std::size_t gap) {
    gap_ = gap;
    // The array ends `gap` floats before the fence, so with a gap of 0 the first float too many
    // faults.
    out_ = end_ - gap - floats;
    // The destination is filled as well, so results of an earlier call cannot pass for those of
    // this one.
    std::fill(out_ - margin, end_, mark);
    return out_;
  }

  void check_and_append_to(std::vector<float>& floats) const {
    const auto marked = [](float value) { return value == mark; };
    EXPECT_TRUE(std::all_of(out_ - margin, out_, marked) && std::all_of(end_ - gap_, end_, marked))
        << "wrote beside the destination";
    floats.insert(floats.end(), out_, end_ - gap_);
  }

 private:
  static constexpr std::size_t capacity = 1 << 20, margin = 32;
  static constexpr float mark = -77;

  FencedSpan memory_{capacity, Flush::end};
  float* end_ = reinterpret_cast<float*>(memory_.open(0, capacity) + capacity);
  float* out_ = nullptr;
  std::size_t gap_ = 0;
};

}  // namespace

std::uint32_t bits(float value) {
  // A NaN of any sign or payload becomes the one `nan`; 0 and -0 stay apart.
  return std::bit_cast<std::uint32_t>(std::isnan(value) ? nan : value);
}

std::vector<std::uint32_t> bits(std::span<const float> values) {
  std::vector<std::uint32_t> all(values.size());
  std::ranges::transform(values, all.begin(), [](float value) { return bits(value); });
  return all;
}

std::string shown(std::span<const float> values) {
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);  // the digits would round in the mode too
  std::ostringstream text;
  text.precision(9);
  for (const float& value : values) text << (&value == values.data() ? "(" : ", ") << value;
  std::fesetround(mode);
  return text.str() + ")";
}

bool breaks_callers_limits(reference::Image& model, std::size_t sampler) {
  // Reading the flag also clears it. Ask after each reference read, or one call's excess would be
  // charged to a later one.
  const bool left = std::exchange(model.left_the_image, false);
  // The low three bits are the mode: 17 % 8 = 1 is border.
  EXPECT_FALSE(left && (sampler % 8 == border || sampler % 8 == edge)) << "sampler " << sampler;
  return left;
}

void Coverage::add(const reference::Image& model) {
  reached_.insert(model.paths_taken.begin(), model.paths_taken.end());
}

void Coverage::expect_reached(std::initializer_list<std::string_view> paths) const {
  for (const auto path : paths) EXPECT_TRUE(reached_.contains(path)) << "never reached: " << path;
}

// The fixture constructs library_ before this runs, so it exists for a skipped build too; the skip
// keeps the test body from calling into it.
void EachBuild::SetUp() {
  if (!host::processor_supports(GetParam())) {
    GTEST_SKIP() << "this processor cannot run the " << host::name_of(GetParam()) << " build";
  }
}

reference::Sampler EachBuild::model_of(std::size_t sampler) const {
  // SSE3 has no instruction that rounds to a whole float, so the model for this build converts to
  // an integer and back.
  return reference::Sampler(sampler, GetParam() == Build::SSE3);
}

EntryPoint EachBuild::entry(Transposed::Slot slot, std::size_t sampler) const {
  return library_.entry(slot, SamplerIndex::from_bits(sampler));
}

EntryPoint EachBuild::entry(Layout layout, PixelMajor::Slot pixel_major,
                            Transposed::Slot transposed, std::size_t sampler) const {
  return library_.entry(layout, pixel_major, transposed, SamplerIndex::from_bits(sampler));
}

float EachBuild::read(Transposed::Slot block, std::size_t sampler, const ImageDescriptor* image,
                      reference::Point coord) const {
  const Float4 pixel =
      entry(block, sampler).read_ff(image, Float4{coord[0], coord[1], coord[2], nan});
  return values_of(Layout::pixel_major, std::bit_cast<Quad>(pixel))[0];
}

Quad EachBuild::read4_2d(Layout layout, std::size_t sampler, const ImageDescriptor* image, Quad x,
                         Quad y) const {
  const EntryPoint code =
      entry(layout, PixelMajor::read4_2d_ff, Transposed::read4_2d_ff_transposed, sampler);
  return values_of(layout, call_read4(GetParam(), code, image, vector(x), vector(y)));
}

Quad EachBuild::read4_3d(Layout layout, std::size_t sampler, const ImageDescriptor* image, Quad x,
                         Quad y, Quad z) const {
  const EntryPoint code =
      entry(layout, PixelMajor::read4_3d_ff, Transposed::read4_3d_ff_transposed, sampler);
  return values_of(layout, call_read4(GetParam(), code, image, vector(x), vector(y), vector(z)));
}

Octet EachBuild::read8_2d(Layout layout, std::size_t sampler, const ImageDescriptor* image, Octet x,
                          Octet y) const {
  const EntryPoint code =
      entry(layout, PixelMajor::read8_2d_ff, Transposed::read8_2d_ff_transposed, sampler);
  // Static, so that the fenced memory is set up once and reused by later calls.
  static OutputArray array;
  // A gap of 4 floats leaves the destination aligned to 16 bytes but not to 32; without it the 128
  // bytes start on a 128-byte boundary.
  float* const result = array.prepare(32, GetParam() == Build::AVX10 ? 0 : 4);
  EXPECT_EQ(result, host::call_read8(GetParam(), code, result, image, halves(x), halves(y)));

  std::vector<float> floats;
  array.check_and_append_to(floats);
  return as_array<Octet>(values_of(layout, floats));
}

std::vector<float> EachBuild::read_array(Layout layout, std::size_t sampler,
                                         const ImageDescriptor* image,
                                         const reference::Line& line) const {
  const EntryPoint code =
      entry(layout, PixelMajor::read_array_2d_ff, Transposed::read_array_2d_ff_transposed, sampler);
  const Float4 origin = {line.origin[0], line.origin[1], nan, inf};
  const Float4 step = {line.step[0], line.step[1], inf, nan};
  // The count is rounded up to whole groups of four: 5 gives 8, and 0 gives 0.
  const std::size_t elements = (line.count + 3) / 4 * 4;
  const std::size_t gap = line.count % 2 * 4;  // every other call is aligned to 16 bytes only

  static std::array<OutputArray, 4> arrays;
  std::vector<float> floats;
  if (layout == Layout::pixel_major) {
    float* const out = arrays[0].prepare(4 * elements, gap);
    EXPECT_EQ(0, code.read_array(image, line.start, line.count, out, origin, step));
    arrays[0].check_and_append_to(floats);
  } else {
    const auto channel = [&](int c) { return arrays[c].prepare(elements, gap); };
    EXPECT_EQ(0, code.read_array_transposed(image, line.start, line.count, channel(0), channel(1),
                                            channel(2), channel(3), origin, step));
    // Appended in channel order, the four arrays form the transposed block that values_of indexes.
    for (const OutputArray& array : arrays) array.check_and_append_to(floats);
  }
  return values_of(layout, floats);
}

void EachBuild::write_wide(Layout layout, const ImageDescriptor* image,
                           std::span<const float> intensities, int x, int y) const {
  Octet c[4];
  for (Octet& colour : c) colour.fill(nan);
  // Pixel-major input has two pixels in each octet: pixel 5 puts its intensity in lane 4 of c[1],
  // the first lane of its high half. Transposed, all the intensities lie in c[0]. There must be 4
  // or 8 of them.
  for (std::size_t n = 0; n < intensities.size(); ++n) {
    (layout == Layout::pixel_major ? c[n % 4][n / 4 * 4] : c[0][n]) = intensities[n];
  }
  const Int4 coord = {x, y, -1, -1};
  const Float4Pair colours[] = {halves(c[0]), halves(c[1]), halves(c[2]), halves(c[3])};

  if (intensities.size() == 4) {
    entry(layout, PixelMajor::write4_2d_fi, Transposed::write4_2d_fi)
        .write4(image, colours[0].low, colours[1].low, colours[2].low, colours[3].low, coord);
  } else {
    host::call_write8(GetParam(), entry(layout, PixelMajor::write8_2d_fi, Transposed::write8_2d_fi),
                      image, colours, coord);
  }
}

}  // namespace pelmo::test
