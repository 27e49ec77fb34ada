// Memory that faults when a call strays from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/runtime.h"
#include "tests/reference/reference.h"
#include "tests/support/random.h"

namespace pelmo::test {

inline constexpr std::size_t page_size = 4096;

// Which end of the memory touches an unreadable page.
enum class Flush { start, end };

// A span of addresses in which only the pages that `open` has named can be touched.
class FencedSpan {
 public:
  FencedSpan(std::size_t size, Flush flush);
  FencedSpan(const FencedSpan&) = delete;
  FencedSpan& operator=(const FencedSpan&) = delete;
  ~FencedSpan();

  std::uint8_t* data() const { return data_; }
  std::uint8_t* open(std::size_t offset, std::size_t size);

 private:
  std::size_t mapped_size_;
  void* mapping_;
  std::uint8_t* data_;
};

// An image with constant blocks of its own. Only pages that hold texels are readable, so with a
// pitch of two pages every single row is fenced. What the library must ignore holds NaN.
class FencedImage {
 public:
  FencedImage(host::Extent extent, std::int64_t row_pitch, Flush flush);

  // Tightly packed. The texels start with `texels` and go on with zeros.
  FencedImage(host::Extent extent, std::initializer_list<std::uint8_t> texels);

  // Random texels, pitch and fence.
  FencedImage(host::Extent extent, Random& random);

  std::uint8_t& at(int i, int j = 0, int k = 0) const;
  std::vector<std::uint8_t> texels() const;
  int extent(int axis) const { return model.extent[axis]; }
  std::string description() const;

  // Sets `unorm_scale` for the library and the reference alike.
  void set_scale(reference::Quad scale);

  operator const ImageDescriptor*() const { return &descriptor; }

 private:
  FencedSpan memory_;

 public:
  ReadConstants read_constants;
  WriteConstants write_constants;
  ImageDescriptor descriptor;
  reference::Image model;
};

}  // namespace pelmo::test
