/*
 * Lays test images out in memory where a stray access hits an unreadable page. A span is first
 * reserved with no access at all, and the image then opens just the pages under its rows, so the
 * library and the reference read the same bytes through one descriptor and one model. The members
 * build on each other in order: memory first, then the descriptor that points into it, then the
 * model that copies the descriptor's slice pitch.
 */
#include "tests/support/fenced.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>

namespace pelmo::test {
namespace {

// Rounds up: 1 and 4096 give 4096, 4097 gives 8192, and 0 stays 0.
std::size_t whole_pages(std::size_t size) { return (size + page_size - 1) / page_size * page_size; }

// A spare row lies between one slice and the next.
std::int64_t slice_pitch_of(host::Extent extent, std::int64_t row_pitch) {
  // The spare row exists only with padded rows: width 5, height 3 and pitch 8 give 32, while a
  // tight pitch of 5 gives 15.
  return extent.depth == 1 ? 0 : row_pitch * (extent.height + (row_pitch != extent.width));
}

std::size_t span_of(host::Extent extent, std::int64_t row_pitch) {
  // Ends at the last texel, not at the last row's padding, so that Flush::end puts that texel
  // against the fence. For 5x3x2 at pitch 8 this is 32 + 16 + 5 = 53.
  return (extent.depth - 1) * slice_pitch_of(extent, row_pitch) + (extent.height - 1) * row_pitch +
         extent.width;
}

std::int64_t random_pitch(int width, Random& random) {
  // The last choice is a multiple of the page size with at least one whole page free between rows;
  // width 20 gives 8192.
  return random.pick<std::int64_t>(
      {width, width + random.between(1, 9), std::int64_t(whole_pages(width) + page_size)});
}

void poison(std::initializer_list<std::span<SpareEntry>> spares) {
  for (const auto entries : spares) std::memset(entries.data(), 0xFF, entries.size_bytes());
}

}  // namespace

FencedSpan::FencedSpan(std::size_t size, Flush flush)
    : mapped_size_(whole_pages(size) + 2 * page_size),
      mapping_(mmap(nullptr, mapped_size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
  if (mapping_ == MAP_FAILED) throw std::runtime_error("mmap failed");
  // The first page stays closed as the lower fence. With size 53 and Flush::end the data starts
  // 4043 bytes into the next page and stops right at the upper fence.
  data_ = static_cast<std::uint8_t*>(mapping_) + page_size +
          (flush == Flush::end ? whole_pages(size) - size : 0);
}

FencedSpan::~FencedSpan() { munmap(mapping_, mapped_size_); }

std::uint8_t* FencedSpan::open(std::size_t offset, std::size_t size) {
  std::uint8_t* const first = data_ + offset;
  const std::size_t into_page = reinterpret_cast<std::uintptr_t>(first) % page_size;
  // mprotect wants a page-aligned start, so the range grows downwards to one; a size of 0 opens
  // nothing.
  if (size > 0 && mprotect(first - into_page, into_page + size, PROT_READ | PROT_WRITE) != 0) {
    throw std::runtime_error("mprotect failed");
  }
  return first;
}

FencedImage::FencedImage(host::Extent extent, std::int64_t row_pitch, Flush flush)
    : memory_(span_of(extent, row_pitch), flush),
      descriptor(host::describe_image(memory_.data(), extent, row_pitch,
                                      slice_pitch_of(extent, row_pitch))),
      model{{extent.width, extent.height, extent.depth},
            row_pitch,
            descriptor.slice_pitch,
            memory_.data(),
            {1.0f / 255, 1.0f / 255, 1.0f / 255, 1.0f / 255}} {
  for (int k = 0; k < extent.depth; ++k) {
    for (int j = 0; j < extent.height; ++j) {
      memory_.open(j * row_pitch + k * descriptor.slice_pitch, extent.width);
    }
  }
  // These point into this very object, so it must not be copied; the deleted copy of FencedSpan
  // prevents that.
  descriptor.read_constants = &read_constants.anchor;
  descriptor.write_constants = &write_constants.anchor;
  descriptor.size[3] = nan;
  descriptor.max_index[3] = -1;
  poison({read_constants.entries_1_to_6,
          {&read_constants.anchor, 1},
          {&read_constants.entry_8, 1},
          read_constants.entries_11_to_12,
          read_constants.entries_15_to_18,
          read_constants.entries_20_to_22,
          write_constants.entries_1_to_4,
          {&write_constants.entry_6, 1},
          {&write_constants.anchor, 1},
          write_constants.entries_8_to_16});
}

FencedImage::FencedImage(host::Extent extent, std::initializer_list<std::uint8_t> texels)
    : FencedImage(extent, extent.width, Flush::end) {
  std::ranges::copy(texels, descriptor.data);
}

// The braces fix the order of the draws, pitch before fence, so a seed gives the same image with
// each compiler.
FencedImage::FencedImage(host::Extent extent, Random& random)
    : FencedImage{extent, random_pitch(extent.width, random),
                  random.pick({Flush::start, Flush::end})} {
  for (int k = 0; k < extent.depth; ++k) {
    for (int j = 0; j < extent.height; ++j) {
      std::generate_n(&at(0, j, k), extent.width, [&] { return random.between(0, 255); });
    }
  }
}

std::uint8_t& FencedImage::at(int i, int j, int k) const {
  return descriptor.data[i + j * model.row_pitch + k * model.slice_pitch];
}

std::vector<std::uint8_t> FencedImage::texels() const {
  std::vector<std::uint8_t> all;
  for (int k = 0; k < extent(2); ++k) {
    for (int j = 0; j < extent(1); ++j) {
      all.insert(all.end(), &at(0, j, k), &at(0, j, k) + extent(0));
    }
  }
  return all;
}

std::string FencedImage::description() const {
  return "image " + std::to_string(extent(0)) + "x" + std::to_string(extent(1)) + "x" +
         std::to_string(extent(2)) + ", row pitch " + std::to_string(model.row_pitch);
}

void FencedImage::set_scale(reference::Quad scale) {
  model.scale = scale;
  read_constants.unorm_scale = Float4{scale[0], scale[1], scale[2], scale[3]};
}

}  // namespace pelmo::test
