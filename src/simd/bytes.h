// Between bytes in memory and lanes. Every load and store has exactly the size of its bytes and
// needs no alignment, so none can stray beyond an image.
#pragma once

#include "simd/vector.h"
#include "simd/wide.h"

namespace pelmo {
namespace {

template <class T>
T load(const void* from) {
  T value;
  __builtin_memcpy(&value, from, sizeof value);
  return value;
}

template <class T>
void store(void* to, T value) {
  __builtin_memcpy(to, &value, sizeof value);
}

// Byte k of the word in lane k.
inline Int4 widen(uint32_t four_bytes) {
  const __m128i bytes = _mm_cvtsi32_si128(int(four_bytes));
#ifdef __SSE4_1__
  return Int4(_mm_cvtepu8_epi32(bytes));
#else
  return Int4(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, __m128i{}), __m128i{}));
#endif
}

inline Int4 load_four(const Byte* from) { return widen(load<uint32_t>(from)); }

inline Int4 load_four_reversed(const Byte* from) {
#ifdef __SSSE3__
  const __m128i order = _mm_setr_epi32(-256 + 3, -256 + 2, -256 + 1, -256 + 0);  // 0xFF clears
  return Int4(_mm_shuffle_epi8(_mm_cvtsi32_si128(load<int>(from)), order));
#else
  return widen(__builtin_bswap32(load<uint32_t>(from)));
#endif
}

// Eight bytes as 16-bit words: lane k holds byte 2k in its low half and byte 2k + 1 in its high.
inline Int4 load_eight_as_words(const Byte* from) {
  const __m128i bytes = {load<long long>(from), 0};
#ifdef __SSE4_1__
  return Int4(_mm_cvtepu8_epi16(bytes));
#else
  return Int4(_mm_unpacklo_epi8(bytes, __m128i{}));
#endif
}

// Replaces a lane that holds zero.
template <int lane>
Int4 insert(Int4 v, std::uint16_t word) {
  return Int4(_mm_insert_epi16(__m128i(v), short(word), 2 * lane));
}

template <int lane>
Int4 insert(Int4 v, Byte byte) {
#ifdef __SSE4_1__
  return Int4(_mm_insert_epi8(__m128i(v), char(byte), 4 * lane));
#else
  return insert<lane>(v, std::uint16_t{byte});
#endif
}

// Lane k is `fetch(k)`, a byte or a 16-bit word, for the first `lanes` lanes; the rest are zero.
template <int lanes = 4, class Fetch>
Int4 gather(Fetch fetch) {
  if constexpr (lanes == 0) {
    return Int4{};
  } else {
    return insert<lanes - 1>(gather<lanes - 1>(fetch), fetch(lanes - 1));
  }
}

// Sixteen, eight or four lanes as that many bytes, each saturated to 0..255.
inline Uint4 narrow(Int4 a, Int4 b, Int4 c, Int4 d) {
  return Uint4(_mm_packus_epi16(_mm_packs_epi32(__m128i(a), __m128i(b)),
                                _mm_packs_epi32(__m128i(c), __m128i(d))));
}

inline long long narrow(Int4 a, Int4 b) { return __m128i(narrow(a, b, a, b))[0]; }
inline uint32_t narrow(Int4 v) { return narrow(v, v, v, v)[0]; }

// The same for sixteen lanes that come a wide vector at a time: `lanes_from(n)` starts at lane n.
template <class LanesFrom>
Uint4 narrow_sixteen(LanesFrom lanes_from) {
#ifdef __AVX__
  const auto a = Float8(lanes_from(0));
  const auto b = Float8(lanes_from(8));
  return narrow(Int4(low_half(a)), Int4(high_half(a)), Int4(low_half(b)), Int4(high_half(b)));
#else
  return narrow(lanes_from(0), lanes_from(4), lanes_from(8), lanes_from(12));
#endif
}

}  // namespace
}  // namespace pelmo
