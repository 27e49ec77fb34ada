/*
 * Opens the library with dlopen, finds one build's two tables by symbol name, and fills image
 * descriptors. The `Library` constructor takes whichever build it is given; only its default
 * argument consults the processor.
 */
#include "host/runtime.h"

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>

namespace pelmo::host {
namespace {

// Static storage, because every descriptor made below keeps pointers into these two blocks.
constexpr ReadConstants read_constants;
constexpr WriteConstants write_constants;

const char* library_path() {
  const char* chosen = std::getenv("PELMO_LIBRARY");
  return chosen && *chosen ? chosen : PELMO_BUILT_LIBRARY;  // dlopen("") would open this program
}

void* loaded(void* result) {
  if (!result) throw std::runtime_error(std::string("cannot load the library: ") + dlerror());
  return result;
}

template <class Table>
const Table* find_table(void* handle, const std::string& name) {
  return static_cast<const Table*>(loaded(dlsym(handle, name.c_str())));
}

}  // namespace

// The result completes the symbol names, as in `__FunctionTable_SSE41`, so it must match the
// exports exactly.
std::string name_of(Build build) {
  return build == Build::AVX10 ? "AVX10" : build == Build::SSE41 ? "SSE41" : "SSE3";
}

bool processor_supports(Build build) {
  if (build == Build::AVX10) return __builtin_cpu_supports("avx");
  if (build == Build::SSE41) return __builtin_cpu_supports("sse4.1");
  return true;
}

Build best_build() {
  if (processor_supports(Build::AVX10)) return Build::AVX10;
  return processor_supports(Build::SSE41) ? Build::SSE41 : Build::SSE3;
}

// `handle_` is declared before the tables, so it is ready for both lookups. If one throws, the
// handle already made closes the library. Copies share it, and the tables stay mapped until the
// last is gone.
Library::Library(Build build)
    : build_(build),
      handle_(loaded(dlopen(library_path(), RTLD_NOW)), dlclose),
      pixel_major_(find_table<FunctionTable>(handle_.get(), "__FunctionTable_" + name_of(build))),
      transposed_(find_table<FunctionTableTransposed>(
          handle_.get(), "__FunctionTableTransposed_" + name_of(build))) {}

// A 640 by 480 image gets size {640, 480, 1, 1} and max_index {639, 479, 0, 0}.
ImageDescriptor describe_image(std::uint8_t* data, Extent extent, std::int64_t row_pitch,
                               std::int64_t slice_pitch) {
  const Int4 size = {extent.width, extent.height, extent.depth, 1};
  return {.max_index = size - 1,
          .size = __builtin_convertvector(size, Float4),
          .row_pitch = row_pitch,
          .slice_pitch = slice_pitch,
          .data = data,
          .read_constants = &read_constants.anchor,
          .write_constants = &write_constants.anchor};
}

}  // namespace pelmo::host
