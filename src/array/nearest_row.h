// The array reads with the nearest filter and clamp to border. A line that steps one texel at a
// time along a row copies that row, a line that walks by whole texels is a walk, and any other line
// is an ordinary group loop.
#pragma once

#include <type_traits>

#include "array/exact_walks.h"
#include "array/group_loop.h"
#include "array/interior_run.h"
#include "array/line.h"
#include "array/row_kernels.h"

namespace pelmo {
namespace {

inline bool takes_unit_step_row_path(const ImageDescriptor& image, const Line& line) {
  // Beyond these, x no longer advances by one from each element to the next.
  constexpr int64_t exact_numbers = 1 << 24;
  const bool exact = image.size[0] < all_whole && line.count <= 2 * exact_numbers &&
                     line.start >= -exact_numbers && line.last_number() <= exact_numbers;

  return line.step[1] == 0 && line.step[0] == read_constants(image).unit_step[0] && exact &&
         fraction_guard(image, line.origin, int32_t(line.count - 1))[0];
}

// Whether the unit-step row path would give each element of a line the texel of its own
// coordinate. It copies consecutive texels, so a sum origin + element number that rounded up to
// the next whole number would skip one. The exact sums all have the origin's fraction, and none
// rounds that far where the fraction lies further below 1 than twice the spacing of floats as
// large as the largest sum, or than four times that as floats bound it here.
inline bool copies_own_texels(const Line& line) {
  const Float4 x = broadcast<0>(line.origin);
  const float below_next = (splat<Float4>(1) - (x - floor(x)))[0];
  const float first = magnitude(float(line.element_number(0)));
  const float last = magnitude(float(line.element_number(line.last_element())));
  const float largest = magnitude(x[0]) + (first > last ? first : last);
  return below_next > largest * 0x1p-21f;
}

// A line in texels that steps one texel along a row, if it lies wholly inside the image and each
// element takes the texel of its own coordinate (see `copies_own_texels`): there every address mode
// reads the same consecutive texels, and a copy stores them. Whether it took the line; if not, it
// stored nothing. The element numbers must be exact as floats.
template <Layout layout>
bool copy_row_inside(const ImageDescriptor& image, const Line& texels,
                     const Destination<layout>& out) {
  if (!(texels.step[0] == 1 && texels.step[1] == 0) || !copies_own_texels(texels)) return false;
  const Float4 first = texels.point(0), last = texels.point(texels.last_element());
  if ((sign_bits((first >= 0.0f) & (last < image.size)) & 3) != 3) return false;
  const Int4 index = truncate(first);
  copy_row(out, {0, texels.group_count()}, run_state(image, 1, 0),
           image.data + texel_offset(image, index[0], index[1]));
  return true;
}

// The unit-step row path knows the x of a group in one of two ways. They part in the last place
// where a sum rounds, which can move an element whose fraction is nearly 1 to the next texel.

// Each group's x is origin + element number.
class FreshX {
 public:
  FreshX(const ImageDescriptor& image, const Line& line)
      : origin_(broadcast<0>(line.origin)), numbers_(element_numbers(image, line, 0)) {}

  Float4 x(size_t groups_ahead = 0) const { return origin_ + (numbers_ + float(4 * groups_ahead)); }
  void advance(size_t groups) { numbers_ += float(4 * groups); }

  // The groups that lie wholly inside. A carry can take the last group that fits over the end.
  size_t run_length(float width, size_t groups_left) const {
    if (any(border_test(x(), splat<Float4>(width)))) return 0;
    const size_t fit = min(groups_left, size_t(int32_t(width) - truncate(x())[0]) / 4);
    return fit > 0 && !all(x(fit - 1) < width) ? fit - 1 : fit;
  }

 private:
  Float4 origin_, numbers_;
};

// Each group's x is that of the group before it, plus 4.
class RunningX {
 public:
  RunningX(const ImageDescriptor& image, const Line& line) : x_(FreshX(image, line).x()) {}

  Float4 x() const { return x_; }
  void advance(size_t groups) { x_ += float(4 * groups); }

  // The groups that lie wholly inside, or one fewer.
  size_t run_length(float width, size_t groups_left) const {
    const int32_t fit = truncate(((width + 0.5f) - x_) * 0.25f)[0];
    return min(groups_left, size_t(max(fit, 0)));
  }

 private:
  Float4 x_;
};

// Zeros, a straddle group, the interior run, a straddle group, zeros; any of them may be missing.
// The run copies consecutive texels even where an element's own rounded x would skip one.
template <SamplerIndex sampler, Layout layout>
void unit_step_row_path(const ImageDescriptor& image, const Line& line,
                        const Destination<layout>& out) {
  const size_t groups = line.group_count();
  const Float4 y = broadcast<1>(line.origin);
  const Int4 row = nearest_indices<sampler, 1>(image, y);
  if (any(row)) return zero_fill(out, {0, groups});  // the outside-row exit

  std::conditional_t<layout == Layout::transposed && !sampler.normalized_coords, RunningX, FreshX>
      position(image, line);
  size_t g = 0;
  const auto read_straddle_group = [&] {
    out.store(g++, read_end_group<sampler>(image, position.x(), y));
    position.advance(1);
  };

  for (; g < groups && !any(position.x() >= 0.0f); ++g) position.advance(1);
  zero_fill(out, {0, g});
  if (g < groups && !all(position.x() >= 0.0f)) read_straddle_group();

  // A normalized step of 1 is a whole image width, so such a line has no interior run.
  const size_t run = sampler.normalized_coords ? 0 : position.run_length(image.size[0], groups - g);
  if (run > 0) {
    const Byte* texels = image.data + texel_offset(image, truncate(position.x())[0], row[0]);
    copy_row(out, {g, g + run}, run_state(image, 1, 0), texels);
    g += run;
    position.advance(run);
  }

  if (g < groups) read_straddle_group();
  zero_fill(out, {g, groups});
}

template <SamplerIndex sampler, Layout layout>
void read_nearest_clamp_array(const ImageDescriptor& image, const Line& line,
                              const Destination<layout>& out) {
  if (takes_unit_step_row_path(image, line)) {
    unit_step_row_path<sampler>(image, line, out);
  } else if (!read_nearest_walk<sampler>(image, line, out)) {
    group_loop<sampler>(image, line, out);  // the inline group path
  }
}

}  // namespace
}  // namespace pelmo
