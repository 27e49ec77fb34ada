// The kernels of the walks. `values<F>(at, run)` turns one row into the values of a group, or of as
// many groups as fill F; `at` is the left texel of the first element. Every texel that a kernel
// needs must be inside the image, and it loads no other byte.
//
// `direction` is 1 for a walk to the right and −1 for a walk to the left.
#pragma once

#include <type_traits>

#include "frame/blending.h"
#include "frame/fetching.h"
#include "frame/texels.h"
#include "simd/bytes.h"
#include "simd/registers.h"
#include "simd/wide.h"

namespace pelmo {
namespace {

// What stays the same along a run.
struct RunState {
  ptrdiff_t stride;  // bytes from the texels of one element to those of the next
  Wide x_weight;     // of the first group, and of the second where F holds two
  Float4 unorm_scale;
  Int4 word_mask;
};

inline RunState run_state(const ImageDescriptor& image, ptrdiff_t stride, float x_weight) {
  const ReadConstants& constants = read_constants(image);
  return {stride, splat<Wide>(x_weight), constants.unorm_scale, constants.word_mask};
}

// Step ±1 on texel centres.
template <int direction>
struct AlignedUnitStepKernel {
  template <class F>
  static F values(const Byte* at, const RunState& run) {
    const IntOf<F> texels = by_group<F>([&](ptrdiff_t g) {
      return direction > 0 ? load_four(at + 4 * g) : load_four_reversed(at - 4 * g - 3);
    });
    return unorm_to_float(texels, in_each_group<F>(run.unorm_scale));
  }
};

// Step +1 on texel centres, for the pixel-major layout. A Wide vector of values comes in the
// order of `Paired`, which that layout stores best.
struct PairedUnitStepKernel {
  static constexpr bool paired = true;

  template <class F>
  static F values(const Byte* at, const RunState& run) {
    if constexpr (groups_in<F> == 2) {
      return unorm_to_float(load_paired(at), pair_up(run.unorm_scale));
    } else {
      return AlignedUnitStepKernel<1>::values<F>(at, run);
    }
  }
};

// Step +1 on texel centres, for the pixel-major layout, with Wide values that come spread for its
// store (see `load_spread`). A Wide vector reads two bytes past its last element.
struct SpreadUnitStepKernel {
  template <class F>
  static auto values(const Byte* at, const RunState& run) {
    if constexpr (groups_in<F> == 2) {
      return load_spread(at, in_each_group<F>(run.unorm_scale));
    } else {
      return AlignedUnitStepKernel<1>::values<F>(at, run);
    }
  }
};

// Whether the Wide values of a kernel come in the order of `Paired`.
template <class Kernel>
constexpr bool pairs_lanes = requires {
  requires Kernel::paired;
};

// A kernel's values as they are to be stored.
template <class Kernel, class F>
auto stored(F values) {
  if constexpr (pairs_lanes<Kernel> && groups_in<F> == 2) {
    return Paired{values};
  } else {
    return values;
  }
}

// Step ±1 between texel centres. This is the only kernel that scales before it blends. Its lanes
// come in the window's order, which the weight of the run, the same in every lane, leaves alone.
template <int direction, class Window = AlignedUnitStepKernel<direction>>
struct SlidingWindowKernel {
  static constexpr bool paired = pairs_lanes<Window>;

  template <class F>
  static F values(const Byte* at, const RunState& run) {
    return lerp(Window::template values<F>(at, run), Window::template values<F>(at + 1, run),
                leading<F>(run.x_weight));
  }
};

// The sliding window's last group when its element 3 has one texel just off the row. The end texel
// stands in for that one: the row's last under clamp to edge, 0.0 under clamp to border.
// It is only ever run over that one group.
template <int direction, AddressMode mode>
struct SlidingWindowEndKernel {
  template <class F>
  static F values(const Byte* at, const RunState& run) {
    const Float4 near =
        AlignedUnitStepKernel<direction>::template values<Float4>(at + (direction < 0), run);
    Float4 far = shuffle<1, 2, 3, 3>(near);
    if constexpr (mode == clamp) far = with_lane<3>(far, 0);
    return in_each_group<F>(direction > 0 ? lerp(near, far, leading<Float4>(run.x_weight))
                                          : lerp(far, near, leading<Float4>(run.x_weight)));
  }
};

// Any step on texel centres. A `known_stride` other than 0 spares the address arithmetic.
template <ptrdiff_t known_stride = 0>
struct StridedByteKernel {
  template <class F>
  static F values(const Byte* at, const RunState& run) {
    const ptrdiff_t stride = known_stride != 0 ? known_stride : run.stride;
    return unorm_to_float(gather_texels<F>([&](int n) { return at + n * stride; }),
                          in_each_group<F>(run.unorm_scale));
  }
};

// Any step between texel centres.
struct StridedPairKernel {
  template <class F>
  static F values(const Byte* at, const RunState& run) {
    return raw_x_blend(gather_pairs<F>([&](int n) { return at + n * run.stride; }),
                       leading<F>(run.x_weight), in_each_group<F>(run.unorm_scale));
  }
};

// Any step between texel centres, each texel scaled before the blend, as the four-wide read's
// gather does it.
struct ScaledStridedPairKernel {
  template <class F>
  static F values(const Byte* at, const RunState& run) {
    return scaled_blend(gather_pairs<F>([&](int n) { return at + n * run.stride; }),
                        leading<F>(run.x_weight), in_each_group<F>(run.unorm_scale));
  }
};

// Step ±2 on texel centres.
template <int direction>
using AlignedStepTwoKernel = StridedByteKernel<ptrdiff_t{2} * direction>;

// Step ±2 between texel centres: the four pairs of a group lie end to end. The texels are scaled
// after the blend, as the four-wide read does for such pairs going right, or before it, as it does
// going left.
template <int direction, bool scales_first = false>
struct SplitStepTwoKernel {
  template <class F>
  static F values(const Byte* at, const RunState& run) {
    const IntOf<F> words = by_group<F>([&](ptrdiff_t g) {
      return direction > 0 ? load_eight_as_words(at + 8 * g)
                           : shuffle<3, 2, 1, 0>(load_eight_as_words(at - 8 * g - 6));
    });
    const TexelPairs<F> pairs = split_words<F>(words, in_each_group<F>(run.word_mask));
    const F weight = leading<F>(run.x_weight), scale = in_each_group<F>(run.unorm_scale);
    return scales_first ? scaled_blend(pairs, weight, scale) : raw_x_blend(pairs, weight, scale);
  }
};

}  // namespace
}  // namespace pelmo
