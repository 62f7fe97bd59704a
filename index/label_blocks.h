// The tests of one block of labels that a labelled region's scans make
// (labelled_region.h): which of sixteen labels lie above (or below) a value,
// and, when none does, the block's largest (smallest) label. Two forms give
// the same answers: a vector form (SSE2, four labels per instruction),
// which every x86-64 build takes, and a scalar form for any other machine.
// The scalar form is compiled everywhere, so that the tests can sort with
// it and hold it to the same results (tests/support/counted_sort.h).
#ifndef QUIVSORT_INDEX_LABEL_BLOCKS_H_
#define QUIVSORT_INDEX_LABEL_BLOCKS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quiv {

// Labels per block. A block's labels are aligned to kLabelBlockAlignment
// bytes and a block's test answers with one bit per label.
inline constexpr std::uint32_t kLabelBlock = 16;
inline constexpr std::size_t kLabelBlockAlignment = 16;
// Labels that one test looks at together, as a counted sort counts them.
inline constexpr std::uint32_t kLabelsPerTest = 4;

// Every form: Above(l, v, bound) returns a mask whose bit k is set when
// l[k] > v, for the kLabelBlock labels at l (aligned); when the mask is 0,
// `bound` gets the largest of them, else it is left alone. Below(l, v,
// bound) is the same with l[k] < v and the smallest.
struct ScalarLabelBlocks {
  static unsigned Above(const std::int32_t* l, std::int32_t v, std::int32_t& bound) {
    unsigned mask = 0;
    std::int32_t largest = l[0];
    for (std::uint32_t k = 0; k < kLabelBlock; ++k) {
      mask |= unsigned{l[k] > v} << k;
      largest = std::max(largest, l[k]);
    }
    if (mask == 0) bound = largest;
    return mask;
  }
  static unsigned Below(const std::int32_t* l, std::int32_t v, std::int32_t& bound) {
    unsigned mask = 0;
    std::int32_t smallest = l[0];
    for (std::uint32_t k = 0; k < kLabelBlock; ++k) {
      mask |= unsigned{l[k] < v} << k;
      smallest = std::min(smallest, l[k]);
    }
    if (mask == 0) bound = smallest;
    return mask;
  }
};

#if defined(__SSE2__)
struct VectorLabelBlocks {
  // Labels per vector.
  static constexpr std::uint32_t kLanes = kLabelsPerTest;

  static unsigned Above(const std::int32_t* l, std::int32_t v, std::int32_t& bound) {
    const __m128i vv = _mm_set1_epi32(v);
    const __m128i q0 = Load(l), q1 = Load(l + kLanes), q2 = Load(l + 2 * kLanes),
                  q3 = Load(l + 3 * kLanes);
    const unsigned mask = Mask(_mm_cmpgt_epi32(q0, vv)) | Mask(_mm_cmpgt_epi32(q1, vv)) << kLanes |
                          Mask(_mm_cmpgt_epi32(q2, vv)) << 2 * kLanes |
                          Mask(_mm_cmpgt_epi32(q3, vv)) << 3 * kLanes;
    if (mask == 0) bound = Largest(Max(Max(q0, q1), Max(q2, q3)));
    return mask;
  }
  static unsigned Below(const std::int32_t* l, std::int32_t v, std::int32_t& bound) {
    const __m128i vv = _mm_set1_epi32(v);
    const __m128i q0 = Load(l), q1 = Load(l + kLanes), q2 = Load(l + 2 * kLanes),
                  q3 = Load(l + 3 * kLanes);
    const unsigned mask = Mask(_mm_cmpgt_epi32(vv, q0)) | Mask(_mm_cmpgt_epi32(vv, q1)) << kLanes |
                          Mask(_mm_cmpgt_epi32(vv, q2)) << 2 * kLanes |
                          Mask(_mm_cmpgt_epi32(vv, q3)) << 3 * kLanes;
    if (mask == 0) bound = Smallest(Min(Min(q0, q1), Min(q2, q3)));
    return mask;
  }

 private:
  static_assert(kLabelBlock == 4 * kLanes, "a block is four vectors");
  static __m128i Load(const std::int32_t* at) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(at));
  }
  static unsigned Mask(__m128i lanes) { return unsigned(_mm_movemask_ps(_mm_castsi128_ps(lanes))); }
  static __m128i Max(__m128i a, __m128i b) {
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
  }
  static __m128i Min(__m128i a, __m128i b) {
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
  }
  static std::int32_t Largest(__m128i x) {
    x = Max(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
    x = Max(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(x);
  }
  static std::int32_t Smallest(__m128i x) {
    x = Min(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
    x = Min(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(x);
  }
};
using FastestLabelBlocks = VectorLabelBlocks;
#else
using FastestLabelBlocks = ScalarLabelBlocks;
#endif

}  // namespace quiv

#endif  // QUIVSORT_INDEX_LABEL_BLOCKS_H_
