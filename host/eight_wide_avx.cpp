// Compiled for AVX. It uses no inline function that another file might share, or the linker could
// give that file the AVX copy.

#include <immintrin.h>

#include "host/eight_wide.h"

namespace pelmo::host {
namespace {

Float8 joined(const Float4Pair& lanes) { return _mm256_set_m128(lanes.high, lanes.low); }

}  // namespace

float* call_read8_avx(EntryPoint entry, float* result, const ImageDescriptor* image,
                      const Float4Pair& x, const Float4Pair& y) {
  return entry.read8_avx(result, image, joined(x), joined(y));
}

void call_write8_avx(EntryPoint entry, const ImageDescriptor* image, const Float4Pair (&c)[4],
                     Int4 coord) {
  entry.write8_avx(image, joined(c[0]), joined(c[1]), joined(c[2]), joined(c[3]), coord);
}

}  // namespace pelmo::host
