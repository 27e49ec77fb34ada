#include "bench/jobs.h"

#include <algorithm>
#include <cstring>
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

template <class T>
T& view(float& first) {
  return *reinterpret_cast<T*>(&first);
}

// Calls `visit(pixel, column, line)` for every `width`-th pixel.
template <int width, class Visit>
Run for_each_pixels(Visit visit) {
  return [=] {
    const Visit local = visit;  // keeps what it captured in registers
    for (int line = 0; line < line_count; ++line) {
      for (int i = 0; i < line_length; i += width) local(line * line_length + i, i, line);
    }
  };
}

// Stores 16 bytes for each pixel of a line and does nothing else.
template <class Vector>
[[gnu::always_inline]] inline void store_line(float* out) {
  constexpr std::size_t lanes = sizeof(Vector) / sizeof(float);
  for (std::size_t i = 0; i < std::size_t{4} * line_length; i += 4 * lanes) {
    auto* four = reinterpret_cast<volatile Vector*>(out + i);
    for (int n = 0; n < 4; ++n) four[n] = Vector{};
  }
}

void store_line_sse(float* out) { store_line<Float4>(out); }
[[gnu::target("avx")]] void store_line_avx(float* out) { store_line<Float8>(out); }

Run array_read(const Job& job, EntryPoint entry, Layout layout, const ImageDescriptor* image,
               float* out) {
  const float unit = job.sampler.normalized_coords ? 1.0f / image_size : 1;
  const Float4 step = Float4{job.step[0], job.step[1]} * unit;
  return for_each_pixels<line_length>([=](int, int, int line) {
    const Float4 origin = Float4{start_x, start_y + float(line)} * unit;
    if (layout == Layout::pixel_major) {
      entry.read_array(image, 0, line_length, out, origin, step);
    } else {
      constexpr std::size_t n = line_length;
      entry.read_array_transposed(image, 0, n, out, out + n, out + 2 * n, out + 3 * n, origin,
                                  step);
    }
  });
}

}  // namespace

const std::vector<Job> jobs = {
    {"copy", Kind::array_read, nearest_border, {1, 0}, 0.15},
    {"shift", Kind::array_read, linear_edge, {1, 0}, 0.5},
    {"flip", Kind::array_read, linear_edge, {-1, 0}, 0.35},
    {"halve", Kind::array_read, linear_edge, {2, 0}, 0.35},
    {"diagonal", Kind::array_read, linear_edge, {1, 1}, 0.5},
    {"scale", Kind::array_read, linear_edge, {0.75f, 0}, 0.8},
    {"rotate", Kind::array_read, linear_edge, {0.866f, 0.5f}, 0.9},
    {"rotate-border", Kind::array_read, linear_border, {0.866f, 0.5f}, 0.9},
    {"rotate-repeat", Kind::array_read, linear_repeat, {0.866f, 0.5f}, 1.3},
    {"rotate-nearest", Kind::array_read, nearest_edge, {0.866f, 0.5f}, 0.5},
    {"scatter-1", Kind::single_read, linear_edge, {}, 2.7},
    {"scatter-4", Kind::read4, linear_edge, {}, 1.7},
    {"run-4", Kind::read4, linear_edge, {1, 0}},
    {"scatter-8", Kind::read8, linear_edge},
    {"trilinear-4", Kind::read4_3d, linear_edge},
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
  fill(texels, 0, 255.9f);
  fill(scattered.x, start_x, 256);
  fill(scattered.y, start_y, 256);
  fill(scattered.z, 0.5f, 15);
  fill(colours, 0, 1);
  for (int line = 0; line < line_count; ++line) {
    for (int i = 0; i < line_length; ++i) {
      in_rows.x[line * line_length + i] = start_x + float(i);
      in_rows.y[line * line_length + i] = start_y + float(line);
    }
  }
  // The 3D image is the same texels as 16 slices, each one row below the one before.
  flat = host::describe_image(texels.data(), {image_size, image_size}, image_size);
  volume = host::describe_image(texels.data(), {image_size, image_size - 16, 16}, image_size,
                                image_size);
}

Run pelmo_run(const Job& job, const host::Library& library, Layout layout, Workload& work) {
  const Build build = library.build();
  const auto find = [&](PixelMajor::Slot pixel_major, Transposed::Slot transposed) {
    return library.entry(layout, pixel_major, transposed, job.sampler);
  };
  const ImageDescriptor* const image = job.kind == Kind::read4_3d ? &work.volume : &work.flat;
  Points& points = job.step[0] == 0 ? work.scattered : work.in_rows;
  float *const x = points.x.data(), *const y = points.y.data(), *const z = points.z.data();
  float *const out = work.out.data(), *const colours = work.colours.data();
  constexpr int left = int(start_x), top = int(start_y);

  switch (job.kind) {
    case Kind::array_read:
      return array_read(job, find(PixelMajor::read_array_2d_ff, Transposed::read_array_2d_ff),
                        layout, image, out);
    case Kind::single_read:
      if (layout == Layout::pixel_major) return {};
      return for_each_pixels<1>([=, entry = library.entry(Transposed::read_2d_ff, job.sampler)](
                                    int n, std::size_t i, int) {
        view<Float4>(out[4 * i]) = entry.read_ff(image, Float4{x[n], y[n]});
      });
    case Kind::read4:
    case Kind::read4_3d:
      return for_each_pixels<4>(
          [=, entry = job.kind == Kind::read4
                          ? find(PixelMajor::read4_2d_ff, Transposed::read4_2d_ff)
                          : find(PixelMajor::read4_3d_ff, Transposed::read4_3d_ff)](
              int n, std::size_t i, int) {
            view<FourPixels>(out[4 * i]) = call_read4(build, entry, image, view<Float4>(x[n]),
                                                      view<Float4>(y[n]), view<Float4>(z[n]));
          });
    case Kind::read8:
      return for_each_pixels<8>([=, entry = find(PixelMajor::read8_2d_ff, Transposed::read8_2d_ff)](
                                    int n, std::size_t i, int) {
        host::call_read8(build, entry, out + 4 * i, image, view<Float4Pair>(x[n]),
                         view<Float4Pair>(y[n]));
      });
    case Kind::row_write:
      return for_each_pixels<line_length>(
          [=, entry = find(PixelMajor::write_array_2d_fi, Transposed::write_array_2d_fi),
           channels = layout == Layout::pixel_major ? 4 : 1](std::size_t n, int, int line) {
            entry.write_array(image, left, top + line, line_length, colours + channels * n);
          });
    case Kind::write4:
      return for_each_pixels<4>(
          [=, entry = find(PixelMajor::write4_2d_fi, Transposed::write4_2d_fi)](int, std::size_t i,
                                                                                int line) {
            const auto& [c0, c1, c2, c3] = view<FourPixels>(colours[4 * i]);
            entry.write4(image, c0, c1, c2, c3, Int4{left + int(i), top + line});
          });
    case Kind::write8:
      return for_each_pixels<8>(
          [=, entry = find(PixelMajor::write8_2d_fi, Transposed::write8_2d_fi)](int, std::size_t i,
                                                                                int line) {
            host::call_write8(build, entry, image, view<Float4Pair[4]>(colours[4 * i]),
                              Int4{left + int(i), top + line});
          });
    case Kind::floor:
      return for_each_pixels<line_length>(
          [=](int, int, int) { (build == Build::AVX10 ? store_line_avx : store_line_sse)(out); });
  }
  return {};
}

}  // namespace pelmo::bench
