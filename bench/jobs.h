// The jobs that the benchmark times. Most handle 128 lines of 512 pixels.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "host/runtime.h"

namespace pelmo::bench {

inline constexpr int image_size = 2048, line_count = 128, line_length = 512;
inline constexpr int pixel_count = line_count * line_length;

// A pitch that is not a power of two, for the same image.
inline constexpr int wide_pitch = image_size + 64;

// Where the first line starts, unless a job says otherwise. Each of the others starts one row below
// the one before it, unless a job says otherwise.
inline constexpr float start_x = 700.3f, start_y = 100.8f;

enum class Kind {
  array_read,
  single_read,
  read4,
  read8,
  read4_3d,
  row_write,
  write4,
  write8,
  floor
};

// The images that the jobs read. The `flat_` ones hold the texels of `flat` with rows further
// apart; the others share its texels: its rows are the rows of `row_1d`, the layers of `array_1d`,
// and one row apart from slice to slice in `volume` and `array_2d`.
enum class Image {
  flat,
  flat_wide_pitch,
  flat_4096,
  flat_8192,
  row_1d,
  array_1d,
  array_2d,
  volume
};

// The row pitch of each flat image.
inline constexpr int pitch_4096 = 4096, pitch_8192 = 8192;

// Where the points of a job lie.
enum class Where {
  in_rows,    // one texel apart, from the start of each line
  scattered,  // at random in 256 × 256 texels, and 16 slices or layers
  on_rows,    // the same, but with y on a texel centre
  on_row_0,   // the same, with y = 0.5
};

struct Job {
  std::string_view name;
  Kind kind;
  SamplerIndex sampler = {};
  std::array<float, 2> step = {};  // from one pixel to the next, in texels
  double limit = 0;                // on the AVX10 build's time divided by OpenCV's, or 0
  int length = line_length;        // of a line
  Image image = Image::flat;
  Where where = Where::in_rows;
  // The block of a single-pixel read.
  FunctionTableTransposed::Slot family = FunctionTableTransposed::read_2d_ff;
  // Of an array read, in texels: where its first line starts, and how far each line's start lies
  // from the one before.
  std::array<float, 2> origin = {start_x, start_y};
  std::array<float, 2> next_line = {0, 1};

  int pixels() const { return line_count * length; }
};

extern const std::vector<Job> jobs;

struct Points {
  alignas(64) std::array<float, pixel_count> x, y, z;
};

// What the jobs work on.
struct Workload {
  Workload();

  const ImageDescriptor& image_of(const Job& job) const;
  Points& points_of(const Job& job);

  alignas(64) std::array<std::uint8_t, std::size_t{image_size} * image_size> texels;
  alignas(64) std::array<std::uint8_t, std::size_t{wide_pitch} * image_size> wide_texels;
  alignas(64) std::array<std::uint8_t, std::size_t{pitch_4096} * image_size> texels_4096;
  alignas(64) std::array<std::uint8_t, std::size_t{pitch_8192} * image_size> texels_8192;
  Points in_rows, scattered, on_rows, on_row_0;
  alignas(64) std::array<float, std::size_t{4} * pixel_count> colours;
  alignas(64) std::array<float, std::size_t{4} * line_length> out;  // one line, reused
  ImageDescriptor flat, flat_wide_pitch, flat_4096, flat_8192, row_1d, array_1d;
  ImageDescriptor volume;  // serves as a 2D array too
};

// One run of a job. Empty if the contestant has no such operation.
using Run = std::function<void()>;

Run pelmo_run(const Job& job, const host::Library& library, Layout layout, Workload& work);
Run opencv_run(const Job& job, Workload& work);

}  // namespace pelmo::bench
