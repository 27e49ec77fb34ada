// The jobs that the benchmark times. Each handles 128 lines of 512 pixels.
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

// Where the first line starts. Each of the others starts one row below the one before it.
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

struct Job {
  std::string_view name;
  Kind kind;
  SamplerIndex sampler = {};
  std::array<float, 2> step = {};  // from one pixel to the next, in texels
  double limit = 0;                // on the AVX10 build's time divided by OpenCV's, or 0
};

extern const std::vector<Job> jobs;

struct Points {
  alignas(64) std::array<float, pixel_count> x, y, z;
};

// What the jobs work on.
struct Workload {
  Workload();

  Points& points_of(const Job& job) { return job.step[0] == 0 ? scattered : in_rows; }

  alignas(64) std::array<std::uint8_t, std::size_t{image_size} * image_size> texels;
  Points scattered;  // at random in 256 × 256 (× 16) texels
  Points in_rows;    // one texel apart
  alignas(64) std::array<float, std::size_t{4} * pixel_count> colours;
  alignas(64) std::array<float, std::size_t{4} * line_length> out;  // one line, reused
  ImageDescriptor flat, volume;
};

// One run of a job. Empty if the contestant has no such operation.
using Run = std::function<void()>;

Run pelmo_run(const Job& job, const host::Library& library, Layout layout, Workload& work);
Run opencv_run(const Job& job, Workload& work);

}  // namespace pelmo::bench
