/*
 * Turns entries of a table of jobs into closures that each do one job's work on a given build and
 * layout. pelmo_run looks up the entry point ahead of the timed work and passes it to a helper for
 * array reads, point reads or writes, which wraps the call in a loop over the lines. The closures
 * hold plain pointers into a Workload, whose constructor prepares images, points and colours, so
 * it must outlive them. Reads put their results in a buffer of one line that the next line
 * overwrites.
 */
#include "bench/jobs.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "host/eight_wide.h"

namespace pelmo::bench {
namespace {

using enum AddressMode;
using PixelMajor = FunctionTable;
using Transposed = FunctionTableTransposed;

constexpr SamplerIndex nearest_border = {clamp}, nearest_edge = {clamp_edge};
constexpr SamplerIndex linear_border = {clamp, false, FilterMode::linear};
constexpr SamplerIndex linear_edge = {clamp_edge, false, FilterMode::linear};
constexpr SamplerIndex linear_repeat = {clamp_repeat, true, FilterMode::linear};

// Treats the floats from `first` on as one T. There must be enough of them, aligned for T: the
// arrays start on 64-byte boundaries and callers step by whole vectors. As a Float4, x[8] covers
// x[8] to x[11].
template <class T>
T& view(float& first) {
  return *reinterpret_cast<T*>(&first);
}

struct Place {
  std::size_t line, column;
  std::size_t pixel;  // counted through all the lines
};

// A run that visits every `width`-th pixel of lines of `length` pixels.
template <class Visit>
Run for_every(std::size_t width, std::size_t length, Visit visit) {
  return [=] {
    const Visit local = visit;  // keeps what it captured in registers
    for (std::size_t line = 0; line < line_count; ++line) {
      // `width` must divide `length`, or the last visit would reach past the line: 8 into 20 would
      // start at 16 and end at 24. Where the two are equal, visit runs once a line with column 0.
      for (std::size_t i = 0; i < length; i += width) local({line, i, line * length + i});
    }
  };
}

// Stores 16 bytes for each pixel of a line and does nothing else.
template <class Vector>
[[gnu::always_inline]] inline void store_line(float* out) {
  constexpr std::size_t lanes = sizeof(Vector) / sizeof(float);
  for (std::size_t i = 0; i < std::size_t{4} * line_length; i += 4 * lanes) {
    // Volatile makes the compiler keep every store as written; without it the loop could be
    // dropped, merged or turned into a memset.
    auto* four = reinterpret_cast<volatile Vector*>(out + i);
    for (int n = 0; n < 4; ++n) four[n] = Vector{};
  }
}

void store_line_sse(float* out) { store_line<Float4>(out); }
// always_inline puts the template's body inside this function, where the AVX target applies. The
// processor must have AVX; pelmo_run picks this one for the AVX10 build alone.
[[gnu::target("avx")]] void store_line_avx(float* out) { store_line<Float8>(out); }

// Reads lines of the image, one array read each.
Run array_reads(const Job& job, EntryPoint entry, Layout layout, Workload& work) {
  // Origins and steps are given in texels. With normalized coordinates the image is 1 wide, so
  // both shrink: 700.3 / 2048 is about 0.342.
  const float unit = job.sampler.normalized_coords ? 1.0f / image_size : 1;
  const Float4 step = Float4{job.step[0], job.step[1]} * unit;
  const std::size_t n = std::size_t(job.length);
  return for_every(n, n, [=, image = &work.image_of(job), out = work.out.data()](Place at) {
    const float line = float(at.line);
    const Float4 origin =
        Float4{job.origin[0] + job.next_line[0] * line, job.origin[1] + job.next_line[1] * line} *
        unit;
    if (layout == Layout::pixel_major) {
      entry.read_array(image, 0, n, out, origin, step);
    } else {
      // Each channel gets a plane of n floats. Lines of 512 pixels put them at 0, 512, 1024 and
      // 1536, which fills the 2048 floats of `out`.
      entry.read_array_transposed(image, 0, n, out, out + n, out + 2 * n, out + 3 * n, origin,
                                  step);
    }
  });
}

// Reads listed points, one, four or eight to a call.
Run point_reads(const Job& job, EntryPoint entry, Build build, Workload& work) {
  const ImageDescriptor* const image = &work.image_of(job);
  Points* const points = &work.points_of(job);
  float* const out = work.out.data();
  const std::size_t n = std::size_t(job.length);

  if (job.kind == Kind::single_read) {
    return for_every(1, n, [=](Place at) {
      const Float4 coord = {points->x[at.pixel], points->y[at.pixel], points->z[at.pixel]};
      view<Float4>(out[4 * at.column]) = entry.read_ff(image, coord);
    });
  }
  if (job.kind == Kind::read8) {
    return for_every(8, n, [=](Place at) {
      host::call_read8(build, entry, out + 4 * at.column, image,
                       view<Float4Pair>(points->x[at.pixel]),
                       view<Float4Pair>(points->y[at.pixel]));
    });
  }
  return for_every(4, n, [=](Place at) {
    view<FourPixels>(out[4 * at.column]) =
        call_read4(build, entry, image, view<Float4>(points->x[at.pixel]),
                   view<Float4>(points->y[at.pixel]), view<Float4>(points->z[at.pixel]));
  });
}

Run writes(const Job& job, EntryPoint entry, Build build, Layout layout, Workload& work) {
  // Writes go to `flat` whatever the job's image is. They change columns 700 to 1211 of rows 100
  // to 227, in texels that `volume` describes too.
  const ImageDescriptor* const image = &work.flat;
  float* const colours = work.colours.data();
  const auto coord = [](Place at) {
    return Int4{int(start_x) + int(at.column), int(start_y) + int(at.line)};
  };

  if (job.kind == Kind::write4) {
    return for_every(4, line_length, [=](Place at) {
      // Only the column counts here, so each line writes the same first 512 colours, while
      // write_array below moves on through the array.
      const auto& [c0, c1, c2, c3] = view<FourPixels>(colours[4 * at.column]);
      entry.write4(image, c0, c1, c2, c3, coord(at));
    });
  }
  if (job.kind == Kind::write8) {
    return for_every(8, line_length, [=](Place at) {
      host::call_write8(build, entry, image, view<Float4Pair[4]>(colours[4 * at.column]),
                        coord(at));
    });
  }
  const std::size_t channels = layout == Layout::pixel_major ? 4 : 1;
  return for_every(line_length, line_length, [=](Place at) {
    entry.write_array(image, coord(at)[0], coord(at)[1], line_length,
                      colours + channels * at.pixel);
  });
}

// An array read that a warp of the whole image would make, linear and clamped to the edge.
Job warp(std::string_view name, Image image, std::array<float, 2> origin, std::array<float, 2> step,
         std::array<float, 2> next_line, bool normalized = false) {
  Job job = {name, Kind::array_read, linear_edge, step, 1, line_length, image};
  job.sampler.normalized_coords = normalized;
  job.origin = origin;
  job.next_line = next_line;
  return job;
}

// A single-pixel read of `family`, linear and clamped to the border.
Job pixel(std::string_view name, Transposed::Slot family, Image image, Where where) {
  return {name, Kind::single_read, linear_border, {}, 0, line_length, image, where, family};
}

}  // namespace

using enum Image;
using enum Where;

// Rows follow the order of Job's fields and leave the rest at their defaults. Names must be
// unique, as the reporter files times under them, and opencv_run looks for the name shift. A limit
// of 0 prints as a dash. In steep-8192, x gains 511 / 4096, about 0.125 texel, over a line.
const std::vector<Job> jobs = {
    {"copy", Kind::array_read, nearest_border, {1, 0}, 0.15},
    {"shift", Kind::array_read, linear_edge, {1, 0}, 0.5},
    {"flip", Kind::array_read, linear_edge, {-1, 0}, 0.35},
    {"halve", Kind::array_read, linear_edge, {2, 0}, 0.35},
    {"diagonal", Kind::array_read, linear_edge, {1, 1}, 0.5},
    {"down", Kind::array_read, linear_edge, {0, 1}, 0.8},
    {"down-2112", Kind::array_read, linear_edge, {0, 1}, 0, line_length, flat_wide_pitch},
    {"scale", Kind::array_read, linear_edge, {0.75f, 0}, 0.8},
    {"rotate", Kind::array_read, linear_edge, {0.866f, 0.5f}, 0.9},
    {"rotate-border", Kind::array_read, linear_border, {0.866f, 0.5f}, 0.9},
    {"rotate-repeat", Kind::array_read, linear_repeat, {0.866f, 0.5f}, 1.3},
    {"rotate-nearest", Kind::array_read, nearest_edge, {0.866f, 0.5f}, 0.5},
    // What a runtime runs most: warps whose points fall on texel centres, and walks down columns
    // whose rows share a few cache sets. The rotation takes its cosine and sine in double.
    warp("rotate-90", flat, {1300.5f, 700.5f}, {float(std::cos(std::numbers::pi / 2)), 1},
         {-1, float(std::cos(std::numbers::pi / 2))}),
    warp("resize", flat, {0.5f, 0.5f}, {0.5f, 0}, {0, 0.5f}),
    warp("resize-normalized", flat, {0.5f, 0.5f}, {0.5f, 0}, {0, 0.5f}, true),
    warp("transpose-4096", flat_4096, {700.5f, 100.5f}, {0, 1}, {1, 0}),
    warp("steep-8192", flat_8192, {700.5f, 100.5f}, {0x1p-12f, 1}, {1, 0}),
    warp("down-2-8192", flat_8192, {700.5f, 100.5f}, {0, 2}, {1, 0}),
    // The same off the centres, where each pixel blends two rows.
    warp("down-2-8192-off", flat_8192, {700.51f, 100.51f}, {0, 2}, {1, 0}),
    // Short lines, where the cost of a call and of the ends of a line shows.
    {"line-4", Kind::array_read, linear_edge, {0.5f, 0}, 0, 4},
    {"line-12", Kind::array_read, linear_edge, {0.5f, 0}, 0, 12},
    {"line-16", Kind::array_read, linear_edge, {0.5f, 0}, 0, 16},
    {"line-20", Kind::array_read, linear_edge, {0.5f, 0}, 0, 20},
    {"down-4", Kind::array_read, linear_edge, {0, 1}, 0, 4},
    {"down-4-border", Kind::array_read, linear_border, {0, 1}, 0, 4},
    {"diagonal-4", Kind::array_read, linear_edge, {1, 1}, 0, 4},
    {"diagonal-4-border", Kind::array_read, linear_border, {1, 1}, 0, 4},
    // Single pixels, on a row of texels (where one row serves) and between rows.
    {"scatter-1", Kind::single_read, linear_edge, {}, 2.7, line_length, flat, scattered},
    pixel("pixel-1d", Transposed::read_1d_ff, row_1d, on_row_0),
    pixel("pixel-1d-array", Transposed::read_1d_arr_ff, array_1d, on_row_0),
    pixel("pixel-2d-on-row", Transposed::read_2d_ff, flat, on_rows),
    pixel("pixel-2d", Transposed::read_2d_ff, flat, scattered),
    pixel("pixel-2d-array-on-row", Transposed::read_2d_arr_ff, array_2d, on_rows),
    pixel("pixel-2d-array", Transposed::read_2d_arr_ff, array_2d, scattered),
    pixel("pixel-3d-on-row", Transposed::read_3d_ff, volume, on_rows),
    pixel("pixel-3d", Transposed::read_3d_ff, volume, scattered),
    {"scatter-4", Kind::read4, linear_edge, {}, 1.7, line_length, flat, scattered},
    {"run-4", Kind::read4, linear_edge, {1, 0}},
    {"scatter-8", Kind::read8, linear_edge, {}, 0, line_length, flat, scattered},
    {"trilinear-4", Kind::read4_3d, linear_edge, {}, 0, line_length, volume, scattered},
    {"write-row", Kind::row_write, {}, {}, 1.6},
    {"write-4", Kind::write4},
    {"write-8", Kind::write8},
    {"store floor", Kind::floor},
};

Workload::Workload() : in_rows{}, out{} {
  std::mt19937 engine(1);
  const auto fill = [&](auto& values, float from, float span) {
    std::uniform_real_distribution<float> distribution(from, from + span);
    std::ranges::generate(values, [&] { return distribution(engine); });
  };
  // The seed is fixed, so every run sees the same data, and one engine serves all fills, so their
  // order decides the values. Conversion to a byte drops the fraction; 255.9 lets 255 come up and
  // keeps out 256, which does not fit.
  fill(texels, 0, 255.9f);
  fill(scattered.x, start_x, 256);
  fill(scattered.y, start_y, 256);
  fill(scattered.z, 0.5f, 15);
  fill(colours, 0, 1);
  // Only the first 2048 bytes of each padded row are set; the descriptors below keep that width
  // and differ in pitch.
  for (std::size_t j = 0; j < image_size; ++j) {
    const auto row = &texels[j * image_size];
    std::ranges::copy_n(row, image_size, &wide_texels[j * wide_pitch]);
    std::ranges::copy_n(row, image_size, &texels_4096[j * pitch_4096]);
    std::ranges::copy_n(row, image_size, &texels_8192[j * pitch_8192]);
  }
  for (int line = 0; line < line_count; ++line) {
    for (int i = 0; i < line_length; ++i) {
      in_rows.x[line * line_length + i] = start_x + float(i);
      in_rows.y[line * line_length + i] = start_y + float(line);
    }
  }
  on_rows = on_row_0 = scattered;
  // A linear read with y on a texel centre gives its second row no weight: 101.2 becomes 101.5.
  for (float& y : on_rows.y) y = std::floor(y) + 0.5f;
  std::ranges::fill(on_row_0.y, 0.5f);

  flat = host::describe_image(texels.data(), {image_size, image_size}, image_size);
  flat_wide_pitch = host::describe_image(wide_texels.data(), {image_size, image_size}, wide_pitch);
  flat_4096 = host::describe_image(texels_4096.data(), {image_size, image_size}, pitch_4096);
  flat_8192 = host::describe_image(texels_8192.data(), {image_size, image_size}, pitch_8192);
  row_1d = host::describe_image(texels.data(), {image_size}, image_size);
  array_1d = host::describe_image(texels.data(), {image_size, 1, 16}, image_size, image_size);
  // Slices lie one row apart, so row j of slice s is row j + s of `texels`. Leaving 16 rows off
  // the height keeps the last one, 2031 + 15 = 2046, inside the 2048 rows.
  volume = host::describe_image(texels.data(), {image_size, image_size - 16, 16}, image_size,
                                image_size);
}

const ImageDescriptor& Workload::image_of(const Job& job) const {
  // In here a bare `flat` or `volume` is the member, which hides the enumerator of that name,
  // hence the qualified cases. `array_2d` shares the descriptor of `volume`.
  switch (job.image) {
    case Image::flat_wide_pitch: return flat_wide_pitch;
    case Image::flat_4096: return flat_4096;
    case Image::flat_8192: return flat_8192;
    case Image::row_1d: return row_1d;
    case Image::array_1d: return array_1d;
    case Image::array_2d:
    case Image::volume: return volume;
    case Image::flat: break;
  }
  return flat;
}

Points& Workload::points_of(const Job& job) {
  switch (job.where) {
    case Where::scattered: return scattered;
    case Where::on_rows: return on_rows;
    case Where::on_row_0: return on_row_0;
    case Where::in_rows: break;
  }
  return in_rows;
}

Run pelmo_run(const Job& job, const host::Library& library, Layout layout, Workload& work) {
  const Build build = library.build();
  const auto find = [&](PixelMajor::Slot pixel_major, Transposed::Slot transposed) {
    return library.entry(layout, pixel_major, transposed, job.sampler);
  };

  switch (job.kind) {
    case Kind::array_read:
      return array_reads(
          job, find(PixelMajor::read_array_2d_ff, Transposed::read_array_2d_ff_transposed), layout,
          work);
    case Kind::single_read:
      // `family` is a slot of the transposed table alone, so the pixel-major layout has no single
      // read; the empty Run keeps it from being registered.
      if (layout == Layout::pixel_major) return {};
      return point_reads(job, library.entry(job.family, job.sampler), build, work);
    case Kind::read4:
      return point_reads(job, find(PixelMajor::read4_2d_ff, Transposed::read4_2d_ff_transposed),
                         build, work);
    case Kind::read8:
      return point_reads(job, find(PixelMajor::read8_2d_ff, Transposed::read8_2d_ff_transposed),
                         build, work);
    case Kind::read4_3d:
      return point_reads(job, find(PixelMajor::read4_3d_ff, Transposed::read4_3d_ff_transposed),
                         build, work);
    case Kind::row_write:
      return writes(job, find(PixelMajor::write_array_2d_fi, Transposed::write_array_2d_fi), build,
                    layout, work);
    case Kind::write4:
      return writes(job, find(PixelMajor::write4_2d_fi, Transposed::write4_2d_fi), build, layout,
                    work);
    case Kind::write8:
      return writes(job, find(PixelMajor::write8_2d_fi, Transposed::write8_2d_fi), build, layout,
                    work);
    case Kind::floor:
      // The layout plays no part here, so both of a build's figures time the same stores.
      return for_every(line_length, line_length, [=, out = work.out.data()](Place) {
        (build == Build::AVX10 ? store_line_avx : store_line_sse)(out);
      });
  }
  return {};
}

}  // namespace pelmo::bench
