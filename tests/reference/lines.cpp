// The reference for the array reads. Every region is found by testing one group after another, and
// the two rows of a walk are blended in two passes.

#include <algorithm>

#include "tests/reference/rules.h"

namespace reference {
namespace {

using std::int64_t;

// One axis of a walk: the texels of lane k of group g are first(g, k) to last(g, k).
struct Axis {
  // start is the left texel of the line's first element, with line.start already counted in; step
  // is in whole texels per element.
  int64_t start = 0, step = 0, extent = 0;
  // The share of the next texel. A whole step leaves it equal for all elements, which is why one
  // value serves the entire axis.
  float weight = 0;

  int64_t first(int64_t g, int k) const { return start + step * (4 * g + k); }
  // The higher of the two texels, not the later lane. At weight 0 the neighbour is not needed, so
  // it must not count as touched.
  int64_t last(int64_t g, int k) const { return first(g, k) + (weight != 0); }

  // Before and beyond follow the direction of travel, so a negative step swaps the ends: lane 3
  // holds the lowest texel. With extent 10, start 15, step -1 and weight 0, group 0 covers 15 to
  // 12 and is wholly before; group 1 covers 11 to 8 and has neither stayed before nor fully
  // entered.
  bool wholly_before(int64_t g) const { return step >= 0 ? last(g, 3) < 0 : first(g, 3) >= extent; }
  bool has_entered(int64_t g) const { return step >= 0 ? first(g, 0) >= 0 : last(g, 0) < extent; }
  bool has_not_left(int64_t g) const { return step >= 0 ? last(g, 3) < extent : first(g, 3) >= 0; }
  bool wholly_beyond(int64_t g) const { return step >= 0 ? first(g, 0) >= extent : last(g, 0) < 0; }
};

// Produces a line of samples in groups of four. run() chooses a strategy, whose loops share g:
// each starts at the group where the one before it stopped, so their order decides which region a
// group belongs to.
class ArrayRead {
 public:
  ArrayRead(Image& source, Sampler chosen, bool is_transposed, Line asked)
      : image(source), sampler(chosen), transposed(is_transposed), line(asked) {}

  std::vector<float> run() {
    if (!sampler.linear && sampler.mode == border && unit_step_applies()) {
      unit_step_row();
    } else if (sampler.linear && !sampler.normalized && sampler.mode != none) {
      integer_step_run();
    } else {
      while (more()) put("group loop", four_wide(carried));
    }
    // Groups are returned whole: a count of 5 gives 8 values.
    std::vector<float> values;
    for (const Quad& group : out) values.insert(values.end(), group.begin(), group.end());
    return values;
  }

 private:
  bool more() const { return g < groups; }

  void put(std::string_view path, Quad values) {
    image.took(path);
    out[g++] = values;
    // Adding 4 in floats can drift from a fresh conversion. Element 33554434 rounds to 33554432
    // and is carried to 33554436, while element 33554438 converted by fresh() is 33554440. Paths
    // must therefore keep to the one they use.
    for (float& t : carried) t += 4;
  }

  // The cast wraps to 32 bits before the conversion, so the element after 2147483647 is numbered
  // -2147483648.
  float number(int64_t element) const { return float(std::int32_t(line.start + element)); }
  float coord(int axis, float t) const { return line.origin[axis] + line.step[axis] * t; }
  Quad coords(int axis, Quad t) const {
    return each_lane([&](int k) { return coord(axis, t[k]); });
  }
  Quad fresh() const {
    return each_lane([&](int k) { return number(4 * g + k); });
  }
  Quad four_wide(Quad t) { return read4_2d(image, sampler, coords(0, t), coords(1, t)); }
  Quad four_times(float px, float py) {
    const float value = read_pixel(image, {2}, sampler, {px, py, 0});
    return {value, value, value, value};
  }
  // True while the fraction of v stays clear of the next whole number by more than reach * 2^-23,
  // the room that rounding may use up along the line. With reach 1000 the limit is about 0.99988.
  // An infinite or NaN v fails, since the comparison is then false.
  static bool guard(float v, float reach) {
    return v - std::floor(v) < 1 - std::fabs(reach * 0x1p-23f);
  }

  bool unit_step_applies() const {
    // Up to 2^24 in magnitude each element number is exact as a float. The range is tested over
    // whole groups, including the lanes that pad the last one.
    return line.step[0] == 1 && line.step[1] == 0 && guard(line.origin[0], float(line.count - 1)) &&
           image.extent[0] < 1 << 23 && line.start >= -(1 << 24) &&
           line.start + 4 * groups - 1 <= 1 << 24;
  }

  void unit_step_row() {
    const int row = nearest(sampler, line.origin[1], image.extent[1]);
    while (more() && row < 0) put("outside row", {});

    const bool running = transposed && !sampler.normalized;
    const auto width = float(image.extent[0]);
    Quad xs = coords(0, carried);
    const auto put_and_move = [&](std::string_view path, Quad values) {
      // Storing comes first because put() advances carried, from which xs is recomputed when it is
      // not a running sum.
      put(path, values);
      xs = running ? each_lane([&](int k) { return xs[k] + 4; }) : coords(0, carried);
    };
    const auto straddle = [&] {
      put_and_move("row straddle", read4_2d(image, sampler, xs, coords(1, {})));
    };
    const auto inside = [&](int k) { return nearest(sampler, xs[k], image.extent[0]) >= 0; };

    while (more() && in_all_lanes([&](int k) { return !(xs[k] >= 0); })) put_and_move("zeros", {});
    if (more() && !in_all_lanes([&](int k) { return xs[k] >= 0; })) straddle();

    const Quad first = xs;
    // The running variant counts its groups beforehand instead of testing lanes. Width 16 with the
    // lowest x at 2.5 gives 14 * 0.25 = 3.5: three full groups, texels 2 to 13, and a rest for the
    // straddle.
    const int64_t length = whole((width + 0.5f - std::ranges::min(xs)) * 0.25f);
    for (int64_t n = 0; more() && (running ? n < length : in_all_lanes(inside)); ++n) {
      put_and_move("row copy", each_lane([&](int k) {
                     return float(image.texel(whole(first[0]) + 4 * n + k, row)) * image.scale[k];
                   }));
      // Overwrites the running sum with first plus a multiple of 4, so the straddle that follows
      // starts from a value rounded once.
      if (running) xs = each_lane([&](int k) { return first[k] + float(n + 1) * 4; });
    }
    if (more() && !in_all_lanes([&](int k) { return !inside(k); })) straddle();
    while (more()) put("zeros", {});
  }

  void integer_step_run() {
    const float last_number = number(int64_t(line.count) - 1);
    std::array<bool, 2> fast = {};
    bool in_range = true;
    for (int a : {0, 1}) {
      const float first = coord(a, number(0)), last = coord(a, last_number);
      // A sample blends the texels around c - 0.5. At -0.5 that is texel -1 with no share of texel
      // 0, and at extent + 0.5 it is the first texel past the end, so both limits belong to the
      // outside.
      const bool outside =
          larger(first, last) <= -0.5f || float(image.extent[a]) <= smaller(first, last) - 0.5f;
      while (more() && sampler.mode == border && outside) put("whole-span exit", {});
      // The clamped origin stays in line, so later coordinates on this axis start from it too. It
      // also lets a huge origin pass the 2^31 test below.
      if (sampler.mode == edge) line.origin[a] = smaller(line.origin[a], 0x1p30f);

      const int64_t step = whole(line.step[a]);
      const Pair at = unfixed_pair(line.origin[a]);
      const Axis axis = (a == 0 ? x : y) = {at.i0 + step * line.start, step, image.extent[a], at.t};
      fast[a] = float(step) == line.step[a] && guard(line.origin[a] - 0.5f, last_number);
      // Texels move in one direction along the line, so the first lane of the first group and the
      // last lane of the last group bound all the others.
      in_range &= std::fabs(line.origin[a]) < 0x1p31f &&
                  std::min(axis.first(0, 0), axis.first(groups - 1, 3)) >= INT_MIN &&
                  std::max(axis.last(0, 0), axis.last(groups - 1, 3)) <= INT_MAX;
    }
    if (!more()) return;

    if (fast[0] && fast[1] && in_range) {
      // A vertical line comes here as well, with x.step 0, because y is tested first.
      if (y.step != 0) return diagonal_walk();
      if (x.step != 0) return row_walk();
      while (more()) put("step zero", four_times(line.origin[0], line.origin[1]));
    } else if (!fast[0] && fast[1] && y.step == 0 && y.has_entered(0) && y.has_not_left(0)) {
      // Here y is fixed with its rows inside the image, so only x has to be tested group by group.
      fixed_row_pair();
    } else {
      if (fast[0] && fast[1]) image.took("out of range");
      generic();
    }
  }

  Pair pair(int axis, int k) const {
    return pair_at(sampler, coord(axis, carried[k]), image.extent[axis]);
  }

  Quad blended() {
    return each_lane(
        [&](int k) { return bilinear(image, sampler.mode, k, pair(0, k), pair(1, k)); });
  }

  // A line without any group fully inside stays in the entry loop until it ends; the groups after
  // it has left are then blended too, not stored as zeros.
  void generic() {
    const auto outside = [&](int k) {
      return pair(0, k).wholly_outside() || pair(1, k).wholly_outside();
    };
    const auto inside = [&](int k) {
      return !pair(0, k).touches_outside() && !pair(1, k).touches_outside();
    };
    while (more() && in_all_lanes(outside)) put("zeros", {});
    while (more() && !in_all_lanes(inside)) put("generic entry", blended());
    while (more() && in_all_lanes(inside)) put("generic inside", blended());
    while (more() && !in_all_lanes(outside)) put("generic exit", blended());
    while (more()) put("zeros", {});
  }

  void fixed_row_pair() {
    const auto width = float(image.extent[0]);
    const auto at = [&](int k) { return coord(0, carried[k]); };
    const auto left = [&](int k) { return at(k) <= -0.5f; };
    const auto right = [&](int k) { return width <= at(k) - 0.5f; };
    const auto outside = [&](int k) { return left(k) || right(k); };
    const auto interior = [&](int k) { return 0.5f <= at(k) && at(k) - 0.5f <= width - 1; };
    // In the other modes this is false, so the groups past the right or left end go through
    // four_wide to the last one and the closing zeros loop has nothing to do.
    const bool zeros = sampler.mode == border;

    while (more() && zeros && (line.step[0] >= 0 ? in_all_lanes(left) : in_all_lanes(right))) {
      put("zeros", {});
    }
    while (more() && !in_all_lanes(interior)) put("row pair end", four_wide(carried));
    while (more() && in_all_lanes(interior)) put("row pair interior", blended());
    while (more() && !(zeros && in_all_lanes(outside))) put("row pair end", four_wide(carried));
    while (more()) put("zeros", {});
  }

  void row_walk() {
    // One read serves the entire region in edge mode, since its lanes all clamp to the same end
    // column. The value is taken at the g current when the region begins.
    const auto region = [&](auto belongs) {
      const Quad value =
          sampler.mode == edge ? four_times(coord(0, number(4 * g)), line.origin[1]) : Quad{};
      while (more() && belongs()) put("region", value);
    };
    region([&] { return x.wholly_before(g); });
    // One group is enough: once lane 3 touches column 0, lane 0 of the next group is at least one
    // step further and so has entered. The mirrored case holds for a negative step.
    if (more() && !x.has_entered(g)) put("straddle", four_wide(fresh()));
    if (more() && x.has_not_left(g)) g = row_passes();
    if (more() && !x.wholly_beyond(g)) put("straddle", four_wide(fresh()));
    region([] { return true; });
  }

  // Returns where the last pass stopped.
  int64_t row_passes() {
    const auto is_row = [&](int64_t j) { return j >= 0 && j < y.extent; };
    int64_t row = y.start, end = g;
    bool second_pass = y.weight != 0;
    if (sampler.mode == edge) {
      // Rows that clamp to the same row need no second pass: with extent 6, rows 5 and 6 are both
      // row 5. The test has to precede the clamp, which would turn row -1 into a valid 0.
      second_pass &= row >= 0 && row < y.extent - 1;
      row = std::clamp<int64_t>(row, 0, y.extent - 1);
    }

    if (is_row(row)) {
      end = kernel_pass(row, false);
    } else {
      image.took("zero first row");
      while (end < groups && (x.step > 0 ? x.last(end, 3) <= x.extent : x.first(end, 3) >= -2)) {
        out[end++] = {};
      }
    }
    if (!second_pass) return end;
    if (is_row(row + 1)) return kernel_pass(row + 1, true);

    image.took("zero second row");
    for (end = g; end < groups && x.has_not_left(end); ++end) {
      // Blends towards a row of zeros: at weight 0.25 a value of 8 becomes 6.
      for (float& p : out[end]) p = p - y.weight * p;
    }
    return end;
  }

  int64_t kernel_pass(int64_t row, bool second) {
    const bool sliding = std::abs(x.step) == 1 && x.weight != 0;
    int64_t end = g;
    while (end < groups && x.has_not_left(end)) ++end;
    if (sliding) {
      // Sliding reads stop where their window of columns ends, which may be earlier or later than
      // the last group whose texels all lie inside.
      const int64_t window_end = x.step > 0 ? forward_window_end() : backward_window_end();
      if (window_end < end) image.took("window stops early");
      if (window_end > end) image.took(x.step > 0 ? "right end texel" : "left end texel");
      end = window_end;
    }

    static constexpr std::string_view names[2][2][3] = {
        {{"aligned 1", "aligned 2", "aligned 3+"}, {"sliding 1", "split 2", "pairs 3+"}},
        {{"aligned -1", "aligned -2", "aligned -3+"}, {"sliding -1", "split -2", "pairs -3+"}}};
    // Needs a step other than 0, or the last index would be -1; row_walk is entered only with such
    // a step.
    image.took(names[x.step < 0][x.weight != 0][std::min<int64_t>(std::abs(x.step), 3) - 1]);

    const auto window_texel = [&](int64_t i) {
      const int64_t nearest_column = std::clamp<int64_t>(i, 0, x.extent - 1);
      if (sampler.mode == border && nearest_column != i) return outside_texel();
      // Scaled before blending, while raw_blend scales after it. The two round differently, so the
      // order has to match the path.
      return float(image.texel(nearest_column, row)) * image.scale[0];
    };
    for (int64_t n = g; n < end; ++n) {
      for (int k = 0; k < 4; ++k) {
        const int64_t i = x.first(n, k);
        const float value =
            sliding ? mix(window_texel(i), window_texel(i + 1), x.weight) : raw_blend(i, row);
        // The second pass blends into what the first left in out. Both start at g and find the
        // same end, as it depends on x alone.
        out[n][k] = second ? mix(out[n][k], value, y.weight) : value;
      }
    }
    return end;
  }

  // With extent 20, first column 0, step 1 and ten groups, the transposed layout goes to n = 2,
  // then 4, and returns 5: group 4 covers columns 16 to 19 and blends with column 20, past the
  // end. The pixel-major layout returns 4 and leaves that group to the straddle.
  int64_t forward_window_end() const {
    int64_t n = g;
    const auto room = [&](int group_count, int columns) {
      return n + group_count <= groups && x.first(n, 0) + columns <= x.extent;
    };
    while (transposed ? room(3, 12) : room(2, 9)) n += 2;
    return n + (transposed ? 1 + room(2, 8) : room(1, 5));
  }

  int64_t backward_window_end() const {
    int64_t n = g;
    const auto room = [&](int group_count, int column) {
      return n + group_count <= groups && x.first(n, 0) >= column;
    };
    while (transposed ? room(3, 10) : room(2, 7)) n += 2;
    // In the pixel-major layout a last group on columns 3 to 0 is taken here for border, but left
    // to the following straddle for edge.
    return n + (transposed ? 1 + room(2, 7) : room(1, sampler.mode == edge ? 4 : 3));
  }

  float raw_blend(int64_t i, int64_t j) {
    const auto left = float(image.texel(i, j));
    // At weight 0 the right texel is not fetched, as it may lie outside the image and would set
    // left_the_image.
    return (x.weight == 0 ? left : mix(left, float(image.texel(i + 1, j)), x.weight)) *
           image.scale[0];
  }

  void diagonal_walk() {
    const bool zeros = sampler.mode == border;
    while (more() && zeros && y.wholly_before(g)) put("zeros", {});
    while (more() && zeros && x.wholly_before(g)) put("zeros", {});
    // Both axes must have entered. An x fixed between columns -1 and 0 never does, so such a line
    // stays in this loop to its end.
    while (more() && !(x.has_entered(g) && y.has_entered(g))) {
      put("diagonal end", four_wide(fresh()));
    }
    static constexpr std::string_view cases[] = {"diagonal 0", "diagonal 1", "diagonal 2",
                                                 "diagonal 3"};
    while (more() && x.has_not_left(g) && y.has_not_left(g)) {
      // Bit 0 stands for x running backwards and bit 1 for y, so step (-1, 1) is case 1.
      put(cases[(x.step < 0) + 2 * (y.step < 0)], each_lane([&](int k) {
            const float upper = raw_blend(x.first(g, k), y.first(g, k));
            return y.weight == 0 ? upper
                                 : mix(upper, raw_blend(x.first(g, k), y.last(g, k)), y.weight);
          }));
    }
    while (more() && !(zeros && x.wholly_beyond(g) && y.wholly_beyond(g))) {
      put("diagonal end", four_wide(fresh()));
      // One end group is enough: if an axis began to leave in it, the next group lies wholly
      // beyond on that axis.
      if (zeros && x.step < 0) break;
    }
    while (more()) put("zeros", {});
  }

  Image& image;
  Sampler sampler;
  bool transposed;
  Line line;
  // Members are initialised in this order: line has to come before groups, g before carried, and
  // groups before out.
  int64_t groups = int64_t(line.count + 3) / 4;
  int64_t g = 0;           // the next group to store
  Quad carried = fresh();  // its element numbers, carried along as floats
  Axis x, y;
  std::vector<Quad> out = std::vector<Quad>(groups);
};

}  // namespace

std::vector<float> read_array(Image& image, Sampler sampler, bool transposed, Line line) {
  return ArrayRead(image, sampler, transposed, line).run();
}

}  // namespace reference
