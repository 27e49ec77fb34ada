// One axis of a line that moves by whole texels, and where its groups stand to the image.
#pragma once

#include "array/line.h"
#include "frame/addressing.h"
#include "simd/vector.h"

namespace pelmo {
namespace {

struct AxisWalk {
  int64_t start;   // the first texel index of element 0
  int64_t step;    // from one element to the next
  int64_t reach;   // 1 if an element also needs the texel after its first, else 0
  int64_t extent;  // of the image
  float weight;    // the run weight: that of the origin, used for every element
  size_t groups;

  // The first texel index of a group's element 0.
  int64_t index(size_t group) const { return start + 4 * int64_t(group) * step; }

  int64_t speed() const { return step < 0 ? -step : step; }

  // Each of these counts the groups, from the first on, that its name describes. They hold in both
  // directions: "before" is the side of the image that the walk comes from.
  size_t wholly_before() const { return groups_short_of(-group_span()); }
  size_t first_element_before() const { return groups_short_of(0); }
  size_t last_element_not_beyond() const { return groups_short_of(extent - group_span()); }
  size_t not_wholly_beyond() const { return groups_short_of(extent); }

 private:
  // From the first texel that a group needs, in walking order, to the last.
  int64_t group_span() const { return 3 * speed() + reach; }

  // The groups that start less than `depth` texels into the image, seen from the side of entry.
  size_t groups_short_of(int64_t depth) const {
    const int64_t to_go = depth - (step < 0 ? extent - 1 - (start + reach) : start);
    if (to_go <= 0) return 0;
    if (to_go > 4 * speed() * int64_t(groups - 1)) return groups;
    return uint32_t(to_go - 1) / uint32_t(4 * speed()) + 1;  // `fits_32_bits` bounds both
  }
};

// Whether the origin and every texel index of a line's groups are signed 32-bit numbers on this
// axis. `origin` is the pair of the line's origin, and the step is a whole number of at most 2^31.
// Integers keep this exact, and cheap.
template <int axis>
bool fits_32_bits(const Line& line, const LinearPair& origin) {
  const int64_t step = to_int(line.step)[axis];
  const auto fits = [&](int64_t element_number) {
    // So far out, any step but 0 leaves the range; nearer in, the product cannot overflow.
    constexpr int64_t far = int64_t{1} << 32;
    if (element_number <= -far || element_number >= far) return step == 0;
    const int64_t moved = step * element_number;
    return origin.first[axis] + moved >= INT32_MIN && origin.second[axis] + moved <= INT32_MAX;
  };
  const auto groups = int64_t(min<uint64_t>(line.group_count(), uint64_t{1} << 32));
  return abs(line.origin)[axis] < 0x1p31f && fits(line.start) && fits(line.start + 4 * groups - 1);
}

template <int axis>
AxisWalk axis_walk(const ImageDescriptor& image, const Line& line, const LinearPair& origin) {
  const int64_t step = to_int(line.step)[axis];
  return {.start = origin.first[axis] + step * line.start,
          .step = step,
          .reach = origin.second[axis] - origin.first[axis],
          .extent = image.max_index[axis] + 1,
          .weight = origin.weight[axis],
          .groups = line.group_count()};
}

}  // namespace
}  // namespace pelmo
