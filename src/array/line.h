// The line of points that an array read samples, in groups of four elements.
#pragma once

#include "frame/texels.h"
#include "simd/registers.h"
#include "simd/rounding.h"
#include "simd/vector.h"
#include "simd/wide.h"

namespace pelmo {
namespace {

template <class F>
struct Points {
  F x, y;
};

// Element i has the element number start + i and lies at origin + step × that number. The last
// group is always whole: up to three pad elements carry on the line past `count`.
struct Line {
  int32_t start;
  size_t count;
  Float4 origin, step;  // x in lane 0, y in lane 1

  size_t group_count() const { return (count + 3) / 4; }

  // The last element that the four-wide read samples, a pad element if `count` is not a multiple
  // of four, and its element number unwrapped.
  size_t last_element() const { return 4 * group_count() - 1; }
  int64_t last_number() const { return start + 4 * int64_t(group_count()) - 1; }

  // Element numbers are 32-bit and wrap.
  int32_t element_number(size_t element) const { return int32_t(uint32_t(start) + element); }

  Float4 point(size_t element) const {
    return add_product(origin, step, splat<Float4>(float(element_number(element))));
  }

  template <class F>
  Points<F> points(F element_numbers) const {
    const auto along = [&](Float4 from, Float4 by) {
      return add_product(in_each_group<F>(from), in_each_group<F>(by), element_numbers);
    };
    return {along(broadcast<0>(origin), broadcast<0>(step)),
            along(broadcast<1>(origin), broadcast<1>(step))};
  }
};

// Element numbers that floats count exactly, whose products with a step of up to 4 are exact too.
// The pad elements count: the four-wide read samples them as well.
inline bool numbers_exact(const Line& line) {
  constexpr int64_t exact_numbers = 1 << 22;
  if (line.count > size_t{exact_numbers}) return false;  // so that the last number cannot overflow
  const int64_t first = line.start, last = line.last_number();
  return first > -exact_numbers && last < exact_numbers;
}

inline Float4 element_numbers(const ImageDescriptor& image, const Line& line, size_t group) {
  return to_float(wrapping_add(read_constants(image).lane_ramp, line.element_number(4 * group)));
}

// Goes through the groups of a line in order. The element numbers are carried along as floats, so
// beyond ±2^24 they part from those that `element_numbers` forms afresh.
class GroupCursor {
 public:
  GroupCursor(const ImageDescriptor& image, const Line& line)
      : line_(line),
        numbers_(element_numbers(image, line, 0)),
        advance_(read_constants(image).group_advance) {}

  size_t group() const { return group_; }
  size_t groups_left() const { return line_.group_count() - group_; }
  bool done() const { return groups_left() == 0; }

  // The next group, or as many groups as fill F.
  template <class F = Float4>
  Points<F> points() const {
    return line_.points(by_group<F>([&](int g) { return g ? numbers_ + advance_ : numbers_; }));
  }

  // Offers the next `count` vectors of points, each as many groups as fill F, to `accepts(points,
  // n)` for as long as it returns true, and moves past those it took. Returns how many it took.
  template <class F, class Accepts>
  size_t take(size_t count, Accepts accepts) {
    size_t n = 0;
    for (; n < count && accepts(points<F>(), n); ++n) advance<F>();
    return n;
  }

  // The same, a group at a time, with the element numbers held in a register from the first group
  // to the last. Where registers run short, the compiler may keep the numbers in memory instead,
  // and then each group's addresses wait for a store and a load. The numbers step on as `advance`
  // steps them.
  template <class Accepts>
  size_t take_in_register(size_t count, Accepts accepts) {
    Float4 numbers = numbers_;
    hold_in_register(numbers);
    size_t n = 0;
    for (; n < count && accepts(line_.points(numbers), n); ++n) numbers += advance_;
    hold_in_register(numbers);
    numbers_ = numbers;
    group_ += n;
    return n;
  }

  // The same, where F holds two groups in the lane order of `Paired`. The paired numbers step on
  // by themselves: each lane adds the advance once a group, as `advance` would, so its bits stay
  // the same.
  template <class F, class Accepts>
  size_t take_paired(size_t count, Accepts accepts) {
    if constexpr (groups_in<F> == 1) {
      return take<F>(count, accepts);
    } else {
      const F advance = in_each_group<F>(advance_);
      F numbers = pair_groups(numbers_, numbers_ + advance_);
      size_t n = 0;
      for (; n < count && accepts(line_.points(numbers), n); ++n) {
        numbers = numbers + advance + advance;  // once a group, as `advance` adds
      }
      numbers_ = first_of_pair(numbers);
      group_ += n * groups_in<F>;
      return n;
    }
  }

  // Moves past `groups` groups at once, with the numbers that `advance` would carry there while
  // they stay below 2^24.
  void skip(size_t groups) {
    numbers_ += advance_ * float(groups);
    group_ += groups;
  }

  template <class F = Float4>
  void advance() {
    for (size_t g = 0; g < groups_in<F>; ++g) numbers_ += advance_;
    group_ += groups_in<F>;
  }

 private:
  Line line_;
  Float4 numbers_, advance_;
  size_t group_ = 0;
};

// True in the lanes that hold an extent that is a power of two, by which a coordinate scales
// without rounding.
inline Mask4 powers_of_two(Float4 v) {
  return (v >= 1.0f) & (v <= 0x1p31f) & (keep_bits<0x7FFFFF>(IntOf<Float4>(v)) == 0);
}

// Whether a normalized line, scaled by the image's extents, is a line in texels with the very
// coordinates that the reads compute. An axis that steps must scale by a power of two, which
// leaves every rounding of origin + step × element number as it was; one that does not step has
// one coordinate, rounded once either way. Origins and steps of 0, or of 2^-100 to 2^60 in
// magnitude, keep every product and sum finite on both sides, and out of the subnormal floats,
// which a caller that flushes them to zero would see flushed on one side only: the element
// numbers are whole, so each sum is 0 or at least 2^-123. NaN and the infinities stay normalized.
inline bool scales_exactly(const ImageDescriptor& image, Float4 origin, Float4 step) {
  const Float4 a = abs(low_halves(origin, step));
  const bool clear = all((a == 0.0f) | ((a >= 0x1p-100f) & (a <= 0x1p60f)));
  return clear && (sign_bits(powers_of_two(image.size) | (step == 0.0f)) & 3) == 3;
}

// True in the lanes whose fraction is so far below 1 that adding whole numbers up to `reach` should
// not round it up to the next texel. False for NaN and infinities.
inline Mask4 fraction_guard(const ImageDescriptor& image, Float4 v, int32_t reach) {
  const Float4 tolerance =
      keep_where(write_constants(image).abs_mask, splat<Float4>(float(reach) * 0x1p-23f));
  return v - floor(v) < read_constants(image).unit_step - tolerance;
}

}  // namespace
}  // namespace pelmo
