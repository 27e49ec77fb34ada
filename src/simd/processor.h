// What the library asks of the core that it runs on, beyond its instruction set.
#pragma once

#include <cpuid.h>

namespace pelmo {
namespace {

// The family number of an AMD core, as its manuals give it (23 for Zen 2, 25 for Zen 3), or 0 for
// any other vendor's.
inline unsigned amd_family() {
  unsigned eax, ebx, ecx, edx;
  const bool amd = __get_cpuid(0, &eax, &ebx, &ecx, &edx) && ebx == 0x68747541 &&  // "Auth"
                   edx == 0x69746e65 && ecx == 0x444d4163;                         // "enti", "cAMD"
  if (!amd || !__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
  const unsigned base = eax >> 8 & 0xf;
  return base == 0xf ? base + (eax >> 20 & 0xff) : base;
}

}  // namespace
}  // namespace pelmo
