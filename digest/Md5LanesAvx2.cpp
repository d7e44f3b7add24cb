// Eight lanes in AVX2 registers. This file alone is compiled with -mavx2.

#include "digest/Md5LaneKernels.h"
#include "digest/Md5Rounds.h"

#include <immintrin.h>

namespace {

// Low becomes bits 0 to 127 and High bits 128 to 255. The loads are the unaligned kind because
// message bytes may start at any address. The cast leaves the upper half undefined until the
// insert fills it.
__m256i LoadPair(const uint8_t* Low, const uint8_t* High) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Low));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(High));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

struct Avx2Ops {
    using V = __m256i;
    static constexpr int kLanes = kAvx2Lanes;
    static constexpr bool kBroadcastFromMemory = true;
    static V Add(V x, V y) { return _mm256_add_epi32(x, y); }
    static V Broadcast(uint32_t k) { return _mm256_set1_epi32(static_cast<int>(k)); }
    // AVX2 has no rotate.
    template <int N> static V Rotate(V x) {
        // N must lie between 1 and 31; for N = 7 the top 7 bits, shifted right by 25, fill the gap
        // at the bottom.
        return _mm256_or_si256(_mm256_slli_epi32(x, N), _mm256_srli_epi32(x, 32 - N));
    }
    static V F(V x, V y, V z) {
        // Picks y where x has a 1 bit (z ^ y ^ z = y) and z where it has a 0.
        return _mm256_xor_si256(z, _mm256_and_si256(x, _mm256_xor_si256(y, z)));
    }
    static V G(V x, V y, V z) {
        // andnot inverts its first operand, so this is ~z & y; swapping the arguments would change
        // the digest.
        return _mm256_or_si256(_mm256_and_si256(x, z), _mm256_andnot_si256(z, y));
    }
    static V H(V x, V y, V z) { return _mm256_xor_si256(x, _mm256_xor_si256(y, z)); }
    static V I(V x, V y, V z) {
        // There is no NOT instruction here, so the xor with all ones gives ~z.
        return _mm256_xor_si256(y, _mm256_or_si256(x, _mm256_xor_si256(z, _mm256_set1_epi32(-1))));
    }
    static V LoadState(const uint32_t* Words) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Words));
    }
    static void StoreState(uint32_t* Words, V Value) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Words), Value);
    }
    // Each register pairs lanes i and i + 4 for four words, so only in-lane unpacks are needed
    // and no lane-crossing shuffle.
    static void LoadWords(V* X, const uint8_t* const* Block) {
        for (int group = 0; group < 4; ++group) {
            const int offset = 16 * group;
            __m256i r[4];
            for (int i = 0; i < 4; ++i)
                r[i] = LoadPair(Block[i] + offset, Block[i + 4] + offset);
            // For lanes 0 and 1, the low half of t0 is word 0 of each, then word 1 of each; t1 has
            // words 2 and 3 likewise. The high halves hold lanes 4 and 5.
            const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]);
            const __m256i t1 = _mm256_unpackhi_epi32(r[0], r[1]);
            const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]);
            const __m256i t3 = _mm256_unpackhi_epi32(r[2], r[3]);
            // Joining 64-bit halves puts one word of lanes 0 to 3 low and 4 to 7 high, so element
            // i belongs to lane i.
            X[4 * group] = _mm256_unpacklo_epi64(t0, t2);
            X[4 * group + 1] = _mm256_unpackhi_epi64(t0, t2);
            X[4 * group + 2] = _mm256_unpacklo_epi64(t1, t3);
            X[4 * group + 3] = _mm256_unpackhi_epi64(t1, t3);
        }
    }
};

} // namespace

void Md5LanesAvx2(uint32_t* State, const uint8_t* const* Next, const size_t* Advance,
                  size_t Blocks) {
    md5rounds::TransformLanes<Avx2Ops>(State, Next, Advance, Blocks);
}
