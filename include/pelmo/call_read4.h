// Calling a four-wide read from C++, which has no way to declare a result in four registers.
#pragma once

#include "pelmo/image.h"
#include "pelmo/signatures.h"
#include "pelmo/tables.h"
#include "pelmo/vectors.h"

namespace pelmo {

// Pixels 0 to 3 (pixel-major), or channels R, G, B and A (transposed).
struct FourPixels {
  Float4 r0, r1, r2, r3;
};

// Calls `entry`, a `read4_2d_ff` or `read4_3d_ff` of `build`. A 2D read ignores `z`.
// The calling code need not be compiled for AVX.
inline FourPixels call_read4(Build build, EntryPoint entry, const ImageDescriptor* image, Float4 x,
                             Float4 y, Float4 z = Float4{}) {
  TrapStub* code = entry.address;
  const int in_ymm = build == Build::AVX10;
  // Asking for the frame address keeps a frame pointer, so a backtrace can cross the call below.
  asm("" : : "g"(__builtin_frame_address(0)));

  register Float4 r0 asm("xmm0") = x;
  register Float4 r1 asm("xmm1") = y;
  register Float4 r2 asm("xmm2") = z;
  register Float4 r3 asm("xmm3");
  asm volatile(
#ifdef __x86_64__
      "mov %%rsp, %%r12\n\t"
      "sub $128, %%rsp\n\t"  // step over the red zone
      "and $-16, %%rsp\n\t"
      "call *%[code]\n\t"
      "mov %%r12, %%rsp\n\t"
#else
      "mov %%esp, %%ecx\n\t"
      "and $-16, %%esp\n\t"
      "sub $8, %%esp\n\t"
      "push %%ecx\n\t"
      "push %[image]\n\t"
      "call *%[code]\n\t"
      "mov 4(%%esp), %%esp\n\t"
#endif
      "test %[in_ymm], %[in_ymm]\n\t"
      "jz 1f\n\t"
      "vextractf128 $1, %%ymm1, %%xmm3\n\t"
      "vmovaps %%xmm1, %%xmm2\n\t"
      "vextractf128 $1, %%ymm0, %%xmm1\n\t"
      "vzeroupper\n"
      "1:"
      : "+x"(r0), "+x"(r1), "+x"(r2), "=x"(r3), [code] "+a"(code), [image] "+D"(image)
      : [in_ymm] "b"(in_ymm)
      : "cc", "memory", "xmm4", "xmm5", "xmm6", "xmm7",
#ifdef __x86_64__
        "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "rcx", "rdx", "rsi",
        "r8", "r9", "r10", "r11", "r12"
#else
        "ecx", "edx"
#endif
  );
  // Copies first: filling the record may involve a call, which would overwrite the registers.
  const Float4 v0 = r0, v1 = r1, v2 = r2, v3 = r3;
  return {v0, v1, v2, v3};
}

}  // namespace pelmo
