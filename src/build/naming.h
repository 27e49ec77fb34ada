// The macros that give each entry point its symbol. PELMO_BUILD is SSE3, SSE41 or AVX10.
//
// A symbol is __<family>[_<sampler>][_transposed]_pelmo_<build>. The family `read_2d_ff`, say,
// has the member __read_2d_ff_normalized_linear_clamp_edge_transposed_pelmo_AVX10.
#pragma once

#include "pelmo/sampler.h"
#include "pelmo/signatures.h"

namespace pelmo {
namespace {

// The entry point for one sampler.
struct Member {
  SamplerIndex sampler;
  EntryPoint entry_point;
};

}  // namespace
}  // namespace pelmo

#define PELMO_QUOTE(text) #text
#define PELMO_STRING(macro) PELMO_QUOTE(macro)
#define PELMO_PASTE(a, b) a##b
#define PELMO_JOIN(a, macro) PELMO_PASTE(a, macro)

#define PELMO_SUFFIX_pixel_major "_pelmo_" PELMO_STRING(PELMO_BUILD)
#define PELMO_SUFFIX_transposed "_transposed" PELMO_SUFFIX_pixel_major

// The legal samplers of each kind of block, as X(name, index, ...).
#define PELMO_SAMPLER(X, coords, filter, address, ...)                                             \
  X(coords##_##filter##_##address, (SamplerIndex{address, PELMO_IS_##coords, FilterMode::filter}), \
    __VA_ARGS__)
#define PELMO_IS_normalized true
#define PELMO_IS_unnormalized false

#define PELMO_SAMPLERS_WITH_FILTER(X, filter, ...)                \
  PELMO_SAMPLER(X, unnormalized, filter, clamp_none, __VA_ARGS__) \
  PELMO_SAMPLER(X, unnormalized, filter, clamp, __VA_ARGS__)      \
  PELMO_SAMPLER(X, unnormalized, filter, clamp_edge, __VA_ARGS__) \
  PELMO_SAMPLER(X, normalized, filter, clamp_none, __VA_ARGS__)   \
  PELMO_SAMPLER(X, normalized, filter, clamp, __VA_ARGS__)        \
  PELMO_SAMPLER(X, normalized, filter, clamp_edge, __VA_ARGS__)   \
  PELMO_SAMPLER(X, normalized, filter, clamp_repeat, __VA_ARGS__) \
  PELMO_SAMPLER(X, normalized, filter, clamp_mirrored_repeat, __VA_ARGS__)

#define PELMO_SAMPLERS_float_result(X, ...)           \
  PELMO_SAMPLERS_WITH_FILTER(X, nearest, __VA_ARGS__) \
  PELMO_SAMPLERS_WITH_FILTER(X, linear, __VA_ARGS__)

#define PELMO_SAMPLERS_integer_result(X, ...) PELMO_SAMPLERS_WITH_FILTER(X, nearest, __VA_ARGS__)

#define PELMO_SAMPLERS_integer_coords(X, ...)            \
  X(clamp_none, (SamplerIndex{clamp_none}), __VA_ARGS__) \
  X(clamp, (SamplerIndex{clamp}), __VA_ARGS__)           \
  X(clamp_edge, (SamplerIndex{clamp_edge}), __VA_ARGS__)

#define PELMO_SAMPLERS_linear_clamp(X, ...)                  \
  PELMO_SAMPLER(X, unnormalized, linear, clamp, __VA_ARGS__) \
  PELMO_SAMPLER(X, normalized, linear, clamp, __VA_ARGS__)

// Opens the definition of one entry point. Everything that it calls is compiled into it, so that
// its own name stands at the top of a backtrace.
#define PELMO_FUNCTION(name, in_layout, Result, parameters)                                    \
  [[gnu::used, gnu::flatten]] Result name parameters asm("__" #name PELMO_SUFFIX_##in_layout); \
  Result name parameters

// An entry point that takes no sampler. Its body is the expression at the end.
#define PELMO_ENTRY_POINT(name, in_layout, Result, parameters, ...) \
  PELMO_FUNCTION(name, in_layout, Result, parameters) { return __VA_ARGS__; }

#define PELMO_DEFINE_MEMBER(sampler_name, index, family, in_layout, Result, parameters, ...) \
  PELMO_FUNCTION(family##_##sampler_name, in_layout, Result, parameters) {                   \
    constexpr SamplerIndex sampler = index;                                                  \
    return __VA_ARGS__;                                                                      \
  }

#define PELMO_LIST_MEMBER(sampler_name, index, family) {index, family##_##sampler_name},

// An entry point for each of the `samplers`, and the array `family` that lists them. Their body is
// the expression at the end, in which `sampler` is a constant.
#define PELMO_FAMILY(family, in_layout, samplers, Result, parameters, ...)              \
  PELMO_SAMPLERS_##samplers(PELMO_DEFINE_MEMBER, family, in_layout, Result, parameters, \
                            __VA_ARGS__);                                               \
  constexpr Member family[] = {PELMO_SAMPLERS_##samplers(PELMO_LIST_MEMBER, family)};
