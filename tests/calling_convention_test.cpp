// Where arguments and results travel in the 64-bit library, checked by a caller written in assembly
// that uses none of the header's signatures.

#include <algorithm>
#include <cstring>
#include <numeric>

#include "tests/support/each_build.h"

#ifdef __x86_64__

// The machine as it stands at a call, and then at its return.
struct alignas(32) Machine {
  float vectors[6][8];     // 0x000: xmm0 to xmm5 in lanes 0 to 3, or ymm0 to ymm5
  float stack[32];         // 0x0C0: the first 128 bytes of the stack argument area
  const void* integer[6];  // 0x140: rdi, rsi, rdx, rcx, r8, r9
  const void* rax;         // 0x170
};

extern "C" void call_with_xmm(Machine* machine, void (*code)());
extern "C" void call_with_ymm(Machine* machine, void (*code)());

asm(R"(
  .macro caller name, move, register
  .text
  .globl \name
\name:
  push %rbx
  mov %rdi, %rbx
  mov %rsi, %rax
  .irp n, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0
  pushq 0xC0 + 8 * \n(%rbx)
  .endr
  .irp n, 0, 1, 2, 3, 4, 5
  \move 32 * \n(%rbx), %\register\n
  .endr
  mov 0x140(%rbx), %rdi
  mov 0x148(%rbx), %rsi
  mov 0x150(%rbx), %rdx
  mov 0x158(%rbx), %rcx
  mov 0x160(%rbx), %r8
  mov 0x168(%rbx), %r9
  call *%rax
  mov %rax, 0x170(%rbx)
  .irp n, 0, 1, 2, 3
  \move %\register\n, 32 * \n(%rbx)
  .endr
  add $128, %rsp
  pop %rbx
  ret
  .endm
  caller call_with_xmm, movaps, xmm
  caller call_with_ymm, vmovaps, ymm
)");

namespace pelmo::test {
namespace {

class CallingConvention : public EachBuild {
 protected:
  CallingConvention() {
    std::iota(&image.at(0), &image.at(0) + 16, 1);
    image.set_scale({1, 1, 1, 1});
    image.write_constants.upper_clamp = Float4{} + 255;
    image.write_constants.unorm_max = Float4{} + 1;
  }

  bool avx() const { return GetParam() == Build::AVX10; }

  // A machine whose vector registers and stack hold NaN.
  static Machine with_integers(std::initializer_list<const void*> integers) {
    Machine machine;
    std::memset(&machine, 0xFF, sizeof machine);
    std::ranges::copy(integers, machine.integer);
    return machine;
  }

  // Where the n-th eight-lane argument goes.
  float* eight_lanes(Machine& machine, std::size_t n) const {
    return avx() ? machine.vectors[n] : machine.stack + 8 * n;
  }

  void call(Machine& machine, Layout layout, int pixel_major_slot, int transposed_slot) const {
    const EntryPoint code =
        entry(layout, PixelMajor::Slot(pixel_major_slot), Transposed::Slot(transposed_slot));
    (avx() ? call_with_ymm : call_with_xmm)(&machine, code.address);
  }

  // Pixels with the values 1 to `count`, as they lie in a layout.
  static std::vector<float> counting_pixels(Layout layout, std::size_t count) {
    std::vector<float> floats(4 * count);
    for (std::size_t n = 0; n < floats.size(); ++n) {
      floats[n] = float(1 + (layout == Layout::pixel_major ? n / 4 : n % count));
    }
    return floats;
  }

  // The centres of the first `count` texels of row 0, on one axis.
  static void put_centres(float* lanes, int axis, int count, int sampler) {
    for (int n = 0; n < count; ++n) {
      lanes[n] = axis > 0 ? 0.5f : (float(n) + 0.5f) / (sampler & normalized ? 16.0f : 1.0f);
    }
  }

  FencedImage image{{16}, {}};
};

PELMO_INSTANTIATE_FOR_EACH_BUILD(CallingConvention);

TEST_P(CallingConvention, FourWideReadsReturnInRegisters) {
  for (const Layout layout : both_layouts) {
    for (const int s : all_samplers) {
      for (const int axes : {2, 3}) {
        Machine machine = with_integers({&image.descriptor});
        for (int a = 0; a < axes; ++a) put_centres(machine.vectors[a], a, 4, s);
        call(machine, layout, (axes == 2 ? 0 : 256) + s, (axes == 2 ? 768 : 1536) + s);

        std::vector<float> results;
        for (int r = 0; r < (avx() ? 2 : 4); ++r) {
          results.insert(results.end(), machine.vectors[r], machine.vectors[r] + (avx() ? 8 : 4));
        }
        EXPECT_EQ(results, counting_pixels(layout, 4)) << axes << "D, sampler " << s;
      }
    }
  }
}

TEST_P(CallingConvention, EightWideReadsFillTheCallersBuffer) {
  for (const Layout layout : both_layouts) {
    for (const int s : all_samplers) {
      alignas(32) float result[32] = {};
      Machine machine = with_integers({result, &image.descriptor});
      for (int a : {0, 1}) put_centres(eight_lanes(machine, a), a, 8, s);
      call(machine, layout, 770 + s, 5897 + s);

      EXPECT_EQ(machine.rax, result);
      EXPECT_EQ(std::vector(result, result + 32), counting_pixels(layout, 8)) << "sampler " << s;
    }
  }
}

TEST_P(CallingConvention, WritesTakeTheirCoordinateInAVectorRegister) {
  for (const Layout layout : both_layouts) {
    for (const int count : {4, 8}) {
      Machine machine = with_integers({&image.descriptor});
      std::vector<std::uint8_t> expected(16);
      for (int n = 0; n < count; ++n) {
        const int argument = layout == Layout::pixel_major ? n % 4 : 0;
        float* lanes = count == 4 ? machine.vectors[argument] : eight_lanes(machine, argument);
        lanes[layout == Layout::pixel_major ? n / 4 * 4 : n] = expected[3 + n] = 100 + n;
      }
      const int coord[] = {3, 0};
      std::memcpy(machine.vectors[count == 8 && !avx() ? 0 : 4], coord, sizeof coord);
      std::fill_n(&image.at(0), 16, 0);
      call(machine, layout, count == 4 ? 512 : 1026, count == 4 ? 2561 : 6153);
      EXPECT_EQ(image.texels(), expected);
    }
  }
}

TEST_P(CallingConvention, TheFourthChannelArrayTravelsOnTheStack) {
  alignas(16) float out[16] = {};
  const auto* start = reinterpret_cast<const void*>(0xABCD'0000'0002);  // 2, in 32 bits
  const auto* count = reinterpret_cast<const void*>(4);
  Machine machine = with_integers({&image.descriptor, start, count, out, out + 4, out + 8});
  const float* const ch3 = out + 12;
  std::memcpy(machine.stack, &ch3, sizeof ch3);
  std::ranges::copy(std::array{-1.5f, 0.5f}, machine.vectors[0]);
  std::ranges::copy(std::array{1.0f, 0.0f}, machine.vectors[1]);
  call(machine, Layout::transposed, 0, 2563 + (linear | edge));
  EXPECT_EQ(std::vector(out, out + 16), counting_pixels(Layout::transposed, 4));
}

}  // namespace
}  // namespace pelmo::test

#endif
