// The loops that take a line group by group, and the plainest array read, which is one such loop.
#pragma once

#include <type_traits>

#include "array/cache_sets.h"
#include "array/gathers.h"
#include "array/group_range.h"
#include "array/line.h"
#include "frame/layout.h"
#include "wide2d/read4_2d.h"

namespace pelmo {
namespace {

using Group = Points<Float4>;

template <Layout layout>
void zero_the_rest(const GroupCursor& cursor, const Destination<layout>& out) {
  zero_fill(out, {cursor.group(), cursor.group() + cursor.groups_left()});
}

// Stores the next group and moves on, if there is one and `holds` for it.
template <Layout layout, class Test, class ValuesOf>
bool read_if(GroupCursor& cursor, const Destination<layout>& out, Test holds, ValuesOf values_of) {
  if (cursor.done() || !holds(cursor.points())) return false;
  out.store(cursor.group(), values_of(cursor.points()));
  cursor.advance();
  return true;
}

template <Layout layout, class Test, class ValuesOf>
void read_while(GroupCursor& cursor, const Destination<layout>& out, Test holds,
                ValuesOf values_of) {
  while (read_if(cursor, out, holds, values_of)) {
  }
}

constexpr auto always = [](const Group&) { return true; };
constexpr auto zero_group = [](const Group&) { return Float4{}; };

template <class Test>
auto negation(Test holds) {
  return [=](const Group& group) { return !holds(group); };
}

// How many lanes a gather fills at once, and how many groups it addresses before it fetches. Where
// a line keeps its texels in one set of the level 1 cache, which holds eight lines, a wide group of
// eight elements that each blend two rows needs nine lines there, and keeps evicting the line that
// it needs next; four elements need five. With one texel an element, even a batch of four-lane
// groups sends too many loads at once, in one set or in two. It goes a group at a time, and each
// group's loads wait for the values of the group three before it, or six where the texels take
// turns between two sets (see `sweep`). A nearest rotation by 89 degrees then took 0.6 to 0.9 of
// the time on a pitch of 4096, and 0.8 to 0.9 on 2048. On two sets only a line that stays within
// 128 columns is paced: one that crosses more spreads its texels over more sets, and pacing made
// lines with steps of (0.5, 1) and (1.001, 1) 1.1 to 1.3 times as slow.
enum class GatherWidth { wide, four_lanes, paced_by_three, paced_by_six };

// Whether nearest elements `bytes` apart lie so far apart on a crowded pitch that a line of more
// than three groups goes paced, whatever else holds (see `gather_width`).
inline bool paced_apart(const ImageDescriptor& image, double bytes) {
  return image.row_pitch >= 4096 && crowded_pitch(image.row_pitch) && magnitude(bytes) >= 3000;
}

// A line's step in texels.
template <SamplerIndex sampler>
Float4 step_in_texels(const ImageDescriptor& image, Float4 step) {
  return sampler.normalized_coords ? step * image.size : step;
}

// Whether neighbouring elements of a line lie so close that it goes in wide batches whatever the
// pitch, and `gather_width` need not ask in double. Under 1500 bytes apart they count at most 1600
// for the sets (a row step within a sixteenth of a whole number counts as that number, which is
// at most 16/15 as far), while elements that keep to one set lie more than 4080 bytes apart, those
// that take turns between two more than 2040, and crowded pitches begin to matter at 1536. In
// texels and in normalized coordinates, rotations by 30 degrees of 16 elements then took 0.83 of
// the time, and rows at steps of 0.125 to 0.75 texels 0.95 (Zen 5).
inline bool close_together(const ImageDescriptor& image, Float4 step) {
  return magnitude(step[0]) + magnitude(step[1]) * float(image.row_pitch) < 1500;
}

template <SamplerIndex sampler>
GatherWidth gather_width(const ImageDescriptor& image, const Line& line) {
  // Three groups would go as one wide vector and one group alone; four lanes at a time, a line of
  // twelve elements took 0.9 of the time. Such lines skip the tests below, which took 0.05 to 0.15
  // of their time.
  if (line.group_count() <= 3) return GatherWidth::four_lanes;

  constexpr bool nearest = sampler.filter_mode == FilterMode::nearest;
  const Float4 step = step_in_texels<sampler>(image, line.step);
  if (close_together(image, step)) return GatherWidth::wide;
  const double bytes = bytes_apart(step, image.row_pitch);
  // A linear line that whole rows would put in one set has elements half a page apart or more, so
  // it goes four lanes at a time either way and is spared the rounding.
  const double set_bytes = nearest ? bytes_between_sets(step, image.row_pitch) : bytes;
  if (in_one_cache_set(set_bytes, 4 * groups_in<Wide>)) {
    return nearest ? GatherWidth::paced_by_three : GatherWidth::four_lanes;
  }
  if (nearest && in_one_cache_set(2 * set_bytes, 4 * groups_in<Wide>) &&
      magnitude(step[0]) * float(line.count) < 128) {
    return GatherWidth::paced_by_six;
  }
  // On a pitch that is a multiple of 2048 bytes, every row starts in one of two sets, so elements a
  // row or so apart crowd into a few sets. Such lines went faster four lanes at a time than in wide
  // batches once elements were half a page apart, and nearest reads once they were three eighths
  // of one: in `AVX10`, nearest rotations by 50 to 80 degrees on a pitch of 2048 then took 0.79 to
  // 0.91 of the time. Nearest reads of elements three quarters of a page apart, on rows a page
  // apart, went faster still paced: rotations by 30 to 80 degrees on a pitch of 4096 took 0.5 to
  // 0.75 of the time. On other pitches wide batches were fastest at any distance: rotations by 30
  // to 89 degrees on pitches of 2112 and 4160 that had gone four lanes at a time took 0.57 to 0.87
  // of the time in `AVX10`, and those that had been paced 0.72 to 0.86 in `SSE41`.
  if (!crowded_pitch(image.row_pitch)) return GatherWidth::wide;
  if (nearest && paced_apart(image, bytes)) return GatherWidth::paced_by_six;
  return magnitude(bytes) >= (nearest ? 1536 : 2048) ? GatherWidth::four_lanes : GatherWidth::wide;
}

// Whether `gather_width` paces a nearest line of `count` elements. It stands out of line from the
// time when the AVX build's entry points asked it; the read that asks now works `gather_width` out
// again for the line it reads.
template <SamplerIndex sampler>
[[gnu::noinline]] bool paced_width(const ImageDescriptor& image, size_t count, Float4 step) {
  const GatherWidth width = gather_width<sampler>(image, {0, count, Float4{}, step});
  return width == GatherWidth::paced_by_three || width == GatherWidth::paced_by_six;
}

// The same. Paced elements lie rows apart, or nearly half a page, and a test of that spares other
// lines the rest.
template <SamplerIndex sampler>
bool goes_paced(const ImageDescriptor& image, size_t count, Float4 step) {
  const float rows = step_in_texels<sampler>(image, step)[1];
  return magnitude(rows) * float(image.row_pitch) >= 1536.0f &&
         paced_width<sampler>(image, count, step);
}

// Samples the next group alone, if there is one and the gather accepts it.
template <class Gather, Layout layout>
bool gather_one(const Gather& gather, GroupCursor& cursor, const Destination<layout>& out) {
  typename Gather::template Taps<Float4> taps;
  if (cursor.done() || !gather.address(cursor.points(), taps)) return false;
  out.store(cursor.group(), gather.sample(taps));
  cursor.advance();
  return true;
}

// Samples groups for as long as the gather accepts them. A batch of addresses is formed before any
// of its texels is fetched, so that no load waits on the long chain from element number to index.
//
// A group that does not fill a wide vector goes alone. Where a nearest gather stores pixel-major,
// it goes first, so that it does not wait for the element numbers to be carried through the
// batches: in `AVX10`, nearest lines of 25 to 28 elements along a row then took 0.90 to 0.97 of the
// time. Elsewhere it goes last: first, it made linear rotations of 41 to 45 elements 1.04 times as
// slow pixel-major, and 1.07 to 1.13 times transposed, where the wide vectors then lose the
// alignment of the destination.
//
// The pixel-major layout stores two groups best in the lane order of `Paired`, and a gather whose
// lanes may come in any order samples them so. Nearest rotations by 30 degrees then took 0.96 of
// the time on lines of 512 elements, and 0.85 to 0.92 on lines of 21 to 64. With the element
// numbers kept in that order (`take_paired`) rather than paired for each vector, nearest
// rotations by 30 to 60 degrees took 0.93 to 0.99 of the time again, and lines of 24 to 64
// elements 0.98 to 1.02.
template <class Lanes, size_t batch_size, class Gather, Layout layout>
void gather_ahead(const Gather& gather, GroupCursor& cursor, const Destination<layout> out) {
  constexpr bool paired = Gather::lanes_in_any_order && layout == Layout::pixel_major;
  constexpr bool odd_group_first = groups_in<Lanes> == 2 && paired;
  if (odd_group_first && cursor.groups_left() % 2 == 1 && !gather_one(gather, cursor, out)) return;

  typename Gather::template Taps<Lanes> batch[batch_size];
  size_t filled = 0;
  do {
    const size_t first = cursor.group();
    const size_t wanted = min(batch_size, cursor.groups_left() / groups_in<Lanes>);
    const auto address = [&](const Points<Lanes>& points, size_t n) {
      return gather.address(points, batch[n]);
    };
    if constexpr (Gather::numbers_in_register && groups_in<Lanes> == 1) {
      filled = cursor.take_in_register(wanted, address);
    } else {
      filled =
          paired ? cursor.take_paired<Lanes>(wanted, address) : cursor.take<Lanes>(wanted, address);
    }
    for (size_t n = 0; n < filled; ++n) {
      if constexpr (groups_in<Lanes> == 1) {  // where elements are far apart: it waits on loads
        out.store_by_twos(first + n, gather.sample(batch[n]));
      } else if constexpr (paired) {
        out.store(first + n * groups_in<Lanes>, Paired{gather.sample(batch[n])});
      } else {
        out.store(first + n * groups_in<Lanes>, gather.sample(batch[n]));
      }
    }
  } while (filled == batch_size);

  if (groups_in<Lanes> == 2 && !odd_group_first && cursor.groups_left() == 1) {
    gather_one(gather, cursor, out);
  }
}

// Samples groups one at a time for as long as the gather accepts them, each waiting for the values
// of the group `paced_by` before it. The paced lines that reach this loop in `AVX10` have at most
// 64 elements (see `read_array_apart`), and there four stores of 16 bytes a group beat the two of
// 32 that the four-lane gather makes: nearest rotations by 60 and 65 degrees of 24 to 64 elements
// on pitches of 4096 and 8192 took 0.85 to 0.95 of the time pixel-major, and 0.95 to 1.02 times
// that of `SSE41` rather than up to 1.15.
template <size_t paced_by, class Gather, Layout layout>
void gather_paced(const Gather& gather, GroupCursor& cursor, const Destination<layout> out) {
  Pacing<paced_by> pacing;
  typename Gather::template Taps<Float4> taps;
  while (!cursor.done() && gather.address(cursor.points(), taps)) {
    const Float4 values = gather.sample_paced(taps, pacing.delay());
    pacing.after(values);
    out.store(cursor.group(), values);
    cursor.advance();
  }
}

// `read_while`, sped up by a gather. `holds` must be true of every group that the gather accepts.
//
// Wide nearest batches hold six vectors of addresses, not eight. In `AVX10`, nearest rotations by
// 30 and 45 degrees then took 0.97 to 0.99 of the time, by 60 degrees 1.01 and 0.92, and lines of
// 24 to 64 elements 0.9 to 1.03. Four-lane batches keep eight: six made the SSE builds' nearest
// rotations 1.08 times as slow.
//
// Once the gather has declined a wide vector, the groups go alone until it takes one, so that a
// stretch of declined groups costs no more tests than with four lanes. In `AVX10`, texel rotations
// clamped to the edge with half or most of each line outside then took 0.80 to 0.91 of the time,
// and 0.82 to 0.96 times that of `SSE41` rather than up to 1.16.
//
// The gather comes by reference. A copy went to the stack a field at a time and came back a vector
// at a time, and a load that spans several smaller stores waits for them to reach the cache rather
// than take their data on the way: in `AVX10`, normalized linear rows at steps of 0.125 to 0.75
// texels, 64 elements long, took 1.2 to 1.27 times as long (Zen 5).
template <class Gather, Layout layout, class Test, class ValuesOf>
void gather_while(const Gather& gather, GatherWidth width, GroupCursor& cursor,
                  const Destination<layout>& out, Test holds, ValuesOf values_of) {
  constexpr size_t wide_batch = Gather::one_texel && groups_in<Wide> == 2 ? 6 : 8;
  bool alone = false;
  do {
    if (alone && !gather_one(gather, cursor, out)) continue;  // `read_if` takes the group
    alone = width == GatherWidth::wide && groups_in<Wide> == 2;
    switch (width) {
      case GatherWidth::wide: gather_ahead<Wide, wide_batch>(gather, cursor, out); break;
      case GatherWidth::four_lanes: gather_ahead<Float4, 8>(gather, cursor, out); break;
      case GatherWidth::paced_by_three:
      case GatherWidth::paced_by_six:
        if constexpr (Gather::one_texel) {
          width == GatherWidth::paced_by_three ? gather_paced<3>(gather, cursor, out)
                                               : gather_paced<6>(gather, cursor, out);
        }
        break;
    }
  } while (read_if(cursor, out, holds, values_of));
}

// The four-wide read, for the few groups at the ends of a faster path. One copy serves them all.
template <SamplerIndex sampler>
[[gnu::noinline, gnu::flatten]] Float4 read_end_group(const ImageDescriptor& image, Float4 x,
                                                      Float4 y) {
  return read4_2d<sampler>(image, x, y);
}

// The same, for groups known to take the path of points that are not all interior.
template <SamplerIndex sampler>
[[gnu::noinline, gnu::flatten]] Float4 read_by_pairs(const ImageDescriptor& image, Float4 x,
                                                     Float4 y) {
  return read4_2d_by_pairs<sampler>(image, x, y);
}

template <SamplerIndex sampler>
auto end_group_reader(const ImageDescriptor& image) {
  return [&image](const Group& group) { return read_end_group<sampler>(image, group.x, group.y); };
}

// Under clamp to border: where no texel of a coordinate lies inside the image on that axis.
template <SamplerIndex sampler, int axis>
Mask4 outside_on_axis(const ImageDescriptor& image, Float4 c) {
  const Float4 size = broadcast<axis>(image.size);
  const Float4 v = axis_coord<sampler>(c, size);
  return sampler.filter_mode == FilterMode::nearest ? border_test(v, size) : pair_outside(v, size);
}

// Under clamp to border: whether every element of a group lies so far outside the image that
// none of its texels is inside.
template <SamplerIndex sampler>
bool wholly_outside(const ImageDescriptor& image, const Group& group) {
  if constexpr (sampler.address_mode != clamp) {
    return false;
  } else {
    return all(outside_on_axis<sampler, 0>(image, group.x) |
               outside_on_axis<sampler, 1>(image, group.y));
  }
}

// The groups that a gather would decline one after another, where a line leaves the image: under
// clamp to border those wholly outside it, and under clamp to edge, with the linear filter, those
// that are not interior.
template <SamplerIndex sampler>
bool beyond_the_gather(const ImageDescriptor& image, const Group& group) {
  if constexpr (sampler.address_mode == clamp_edge && sampler.filter_mode == FilterMode::linear) {
    return !all(interior_axis<sampler, 0>(image, group.x).inside &
                interior_axis<sampler, 1>(image, group.y).inside);
  } else {
    return wholly_outside<sampler>(image, group);
  }
}

// What the four-wide read gives for such a group, by the path that it takes for them. Under clamp
// to border that path loads nothing: a nearest read gives zeros, and a linear one blends zeros,
// which keeps the sign and the NaN that its weights give.
template <SamplerIndex sampler>
Float4 read_beyond_the_gather(const ImageDescriptor& image, const Group& group) {
  if constexpr (sampler.address_mode != clamp) {
    return read_by_pairs<sampler>(image, group.x, group.y);
  } else if constexpr (sampler.filter_mode == FilterMode::nearest) {
    return Float4{};
  } else {
    // The zeros are scaled as that path scales its texels, so that the blend is worked out in the
    // caller's rounding mode.
    const Float4 zero = unorm_to_float(Int4{}, read_constants(image).unorm_scale);
    return blend_pairs(linear_pairs<sampler, 0>(image, group.x),
                       linear_pairs<sampler, 1>(image, group.y), [&](Int4, Int4) { return zero; });
  }
}

// Whether two points in texels, and every point between them, lie at least half a texel beyond the
// same edge, where the linear filter finds no texel of the image.
inline bool beyond_one_edge(const ImageDescriptor& image, Float4 first, Float4 last) {
  const Float4 half = read_constants(image).half_texel;
  const Mask4 outside = (max(first, last) <= -half) | (image.size <= min(first, last) - half);
  return (sign_bits(outside) & 3) != 0;
}

// The first and the last point that the four-wide read samples, pad elements too, in texels.
struct LineEnds {
  Float4 first, last;
};

template <SamplerIndex sampler>
LineEnds ends_in_texels(const ImageDescriptor& image, const Line& line) {
  const auto in_texels = [&](Float4 c) { return axis_coord<sampler>(c, image.size); };
  return {in_texels(line.point(0)), in_texels(line.point(line.last_element()))};
}

// Whether every point of the line is finite in texels and moves one way along each axis, as it
// does where floats count the element numbers exactly. The first and the last point decide.
template <SamplerIndex sampler>
bool moves_one_way(const ImageDescriptor& image, const Line& line) {
  if (!numbers_exact(line)) return false;
  const auto [first, last] = ends_in_texels<sampler>(image, line);
  const Float4 infinity = splat<Float4>(__builtin_inff());
  return (sign_bits((abs(first) < infinity) & (abs(last) < infinity)) & 3) == 3;
}

template <SamplerIndex sampler>
constexpr bool linear_border = (sampler.address_mode == clamp) &&
                               (sampler.filter_mode == FilterMode::linear);

// Under clamp to border, whether the blend of zeros above gives 0.0 in every group of the line. A
// blend is p + w × (q − p), and with p = q = 0.0 it gives 0.0 for any finite weight unless the
// caller rounds down, where q − p is −0.0. A weight is finite where the coordinate in texels is.
template <SamplerIndex sampler>
bool zeros_beyond_the_gather(const ImageDescriptor& image, const Line& line) {
  return linear_border<sampler> && moves_one_way<sampler>(image, line) && !rounds_down();
}

// Under clamp to border, on a line that moves one way along each axis: the first group from `n`
// on that has an element on the image's side of the edge the line comes from, on both axes. The
// elements before the image are the first of the line, so a search finds where they end. Rotations
// in texels by 15 to 60 degrees with most of each line outside then took 0.62 to 0.82 of the time.
template <SamplerIndex sampler>
size_t groups_before_the_image(const ImageDescriptor& image, const Line& line, size_t n) {
  const Mask4 forwards = line.step > 0.0f, backwards = line.step < 0.0f;
  const auto before = [&](size_t group) {  // the last element of the group, and so all of them
    const Float4 u = axis_coord<sampler>(line.point(4 * group + 3), image.size) - 0.5f;
    return (sign_bits((forwards & (u <= -1.0f)) | (backwards & (image.size <= u))) & 3) != 0;
  };
  const size_t groups = line.group_count();
  size_t stride = 1;  // every group before n comes before the image
  while (n + stride <= groups && before(n + stride - 1)) {
    n += stride;
    stride *= 2;
  }
  while (stride > 1) {
    stride /= 2;
    if (n + stride <= groups && before(n + stride - 1)) n += stride;
  }
  return n;
}

// Stores zeros for the groups from the cursor on that come before the image, and moves past them.
template <SamplerIndex sampler, Layout layout>
void zero_groups_before_the_image(const ImageDescriptor& image, const Line& line,
                                  GroupCursor& cursor, const Destination<layout>& out) {
  const size_t end = groups_before_the_image<sampler>(image, line, cursor.group());
  zero_fill(out, {cursor.group(), end});
  cursor.skip(end - cursor.group());
}

// The group loop, with the gathers of `gathering`. Only the groups that they decline or skip see
// the rules of `sampler`.
//
// Where a line leaves the image, the groups beyond the gather skip it, since it would decline each
// of them. Rotations by 15 to 89 degrees whose lines lie half outside the image then took 0.53 to
// 0.67 of the time under clamp to border with the nearest filter and 0.28 to 0.57 with the linear
// one, and 0.71 to 0.86 under clamp to edge in normalized coordinates. Such groups under clamp to
// edge, and the linear groups that a gather declines, are read out of line: normalized linear
// resizes by steps of 0.25 to 0.75 then took 0.87 to 0.91 of the time transposed in the SSE builds,
// and 1.05 times as long in `AVX10`. The nearest four-wide read is short and stays in line: out of
// line, nearest rotations by 45 degrees clamped to the border took 1.08 times as long in `SSE3`.
//
// Under clamp to border, a linear line whose blends of zeros give 0.0 skips with zeros to where it
// reaches the image, and fills the rest with zeros once it has left it. Normalized
// rotations by 15 to 60 degrees then took 0.15 to 0.37 of the time where most of each line lay
// outside, and 0.63 to 0.76 where half of it did, no more than 1.16 times the same lines in texels.
// A line that meets no group beyond the gather is not tested for it: tested from the start, lines
// of 1 to 16 elements inside the image took 1.07 to 1.22 times as long.
template <SamplerIndex gathering, SamplerIndex sampler, Layout layout>
void gather_groups(const ImageDescriptor& image, const Line& line, const Destination<layout>& out) {
  GroupCursor cursor(image, line);
  const auto beyond = [&](const Group& group) { return beyond_the_gather<sampler>(image, group); };
  // Asked only where the line meets a group beyond the gather.
  const auto zeros_beyond = [&] { return zeros_beyond_the_gather<sampler>(image, line); };
  if constexpr (linear_border<sampler>) {
    if (beyond(cursor.points()) && zeros_beyond()) {
      const auto [first, last] = ends_in_texels<sampler>(image, line);
      if (beyond_one_edge(image, first, last)) return zero_fill(out, {0, line.group_count()});
      zero_groups_before_the_image<sampler>(image, line, cursor, out);
    }
  }
  const auto read_beyond = [&](const Group& group) {
    return read_beyond_the_gather<sampler>(image, group);
  };
  const auto declined = [&](const Group& group) {
    if constexpr (linear_border<sampler>) {  // most lie at the edge, where the shortcut fails
      return read_by_pairs<sampler>(image, group.x, group.y);
    } else if constexpr (sampler.filter_mode == FilterMode::linear) {
      return read_end_group<sampler>(image, group.x, group.y);
    } else {
      return read4_2d<sampler>(image, group.x, group.y);
    }
  };
  const auto loop = [&]<class Gather>(const Gather& gather) {
    const GatherWidth width = gather_width<gathering>(image, line);
    do {
      read_while(cursor, out, beyond, read_beyond);
      gather_while(gather, width, cursor, out, negation(beyond), declined);
      if (linear_border<sampler> && !cursor.done() && zeros_beyond()) {
        return zero_the_rest(cursor, out);  // once it has left, it stays out
      }
    } while (!cursor.done());
  };
  if constexpr (sampler.filter_mode == FilterMode::linear) {
    // Near a step of two texels, paired runs are common; elsewhere, rare.
    const float step = sampler.normalized_coords ? line.step[0] * image.size[0] : line.step[0];
    if (1.5f < step && step < 2.5f) {
      return loop(BilinearGather<gathering, PairedRuns::as_four_wide>{plane_of(image)});
    }
    const Plane plane = plane_of(image);
    if (line.step[1] == 0) {
      const InteriorAxis y =
          interior_axis<gathering>(broadcast<1>(line.origin), leading<Float4>(plane.height),
                                   leading<Float4>(plane.last_row));
      const auto row = uint32_t(y.first[0]);
      const uint32_t below = y.weight[0] == 0 ? row : row + 1;  // on a centre, the row alone
      if (y.inside[0]) return loop(LevelRowGather<gathering>{{plane, row, below, y.weight[0]}});
    }
    loop(BilinearGather<gathering, PairedRuns::declined>{plane});
  } else {
    loop(NearestGather<gathering>{plane_of(image)});
  }
}

template <SamplerIndex sampler>
constexpr SamplerIndex as_clamped_to_edge = {clamp_edge, sampler.normalized_coords,
                                             sampler.filter_mode};

// Whether every point of the line lies in the image, in its first period under the repeat modes,
// where the address mode leaves each coordinate as clamp to edge does. The points move one way
// along each axis, so the first and the last decide.
template <SamplerIndex sampler>
bool keeps_to_image(const ImageDescriptor& image, const Line& line) {
  // Under the repeat modes, a negative whole number gives what clamp to edge gives, but the points
  // after it do not.
  const auto as_at_edge = [&](Float4 c) {
    const Float4 v = axis_coord<as_clamped_to_edge<sampler>>(c, image.size);
    return (c >= 0.0f) & (axis_coord<sampler>(c, image.size) == v) & (v < image.size);
  };
  if (!numbers_exact(line)) return false;
  const Float4 first = line.point(0), last = line.point(line.last_element());
  return (sign_bits(as_at_edge(first) & as_at_edge(last)) & 3) == 3;
}

// Every group gets what the four-wide read gives for its points. A line that keeps to the image is
// gathered as under clamp to edge, where that takes fewer steps: under the repeat modes, and under
// clamp to border with the nearest filter. Normalized rotations by 15 to 89 degrees within the
// image then took 0.68 to 0.87 of the time under the repeat modes in `SSE3`, which has no
// instruction to round down, and 0.83 to 1.03 in the other builds. Nearest rotations within the
// image clamped to the border took 0.83 to 0.96 of the time.
template <SamplerIndex sampler, Layout layout>
void group_loop(const ImageDescriptor& image, const Line& line, const Destination<layout>& out) {
  constexpr AddressMode mode = sampler.address_mode;
  constexpr bool repeats = mode == clamp_repeat || mode == clamp_mirrored_repeat;
  if constexpr (repeats || (mode == clamp && sampler.filter_mode == FilterMode::nearest)) {
    if (keeps_to_image<sampler>(image, line)) {
      return gather_groups<as_clamped_to_edge<sampler>, sampler>(image, line, out);
    }
  }
  gather_groups<sampler, sampler>(image, line, out);
}

}  // namespace
}  // namespace pelmo
