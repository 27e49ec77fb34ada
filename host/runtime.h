// A small stand-in for the runtime that loads pelmo. The tests, the example and the benchmark reach
// the library only through it. It is not part of the library.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "pelmo/pelmo.h"

namespace pelmo::host {

inline constexpr std::array all_builds = {Build::SSE3, Build::SSE41, Build::AVX10};

std::string name_of(Build build);
bool processor_supports(Build build);
Build best_build();

// The loaded library and the two tables of one build.
class Library {
 public:
  // Loads the file that PELMO_LIBRARY names in the environment or, where it is unset or empty, the
  // one built with this program. Throws std::runtime_error, with a one-line reason, if it does not
  // load.
  explicit Library(Build build = best_build());

  Build build() const { return build_; }

  EntryPoint entry(FunctionTable::Slot slot, SamplerIndex sampler = {}) const {
    return pixel_major_->slots[slot + sampler.bits()];
  }

  EntryPoint entry(FunctionTableTransposed::Slot slot, SamplerIndex sampler = {}) const {
    return transposed_->slots[slot + sampler.bits()];
  }

  // For an operation that both tables hold.
  EntryPoint entry(Layout layout, FunctionTable::Slot pixel_major,
                   FunctionTableTransposed::Slot transposed, SamplerIndex sampler = {}) const {
    return layout == Layout::pixel_major ? entry(pixel_major, sampler) : entry(transposed, sampler);
  }

 private:
  Build build_;
  std::shared_ptr<void> handle_;
  const FunctionTable* pixel_major_;
  const FunctionTableTransposed* transposed_;
};

struct Extent {
  int width;
  int height = 1;
  int depth = 1;  // or the number of layers
};

// A descriptor of the caller's texels that points at the usual constants.
ImageDescriptor describe_image(std::uint8_t* data, Extent extent, std::int64_t row_pitch,
                               std::int64_t slice_pitch = 0);

}  // namespace pelmo::host
