// Sixteen lanes in AVX-512 registers. This file alone is compiled with -mavx512f.

#include "digest/Md5LaneKernels.h"
#include "digest/Md5Rounds.h"

// GCC 12's AVX-512 header leaves deliberately undefined registers that its own
// -Wmaybe-uninitialized then reports at every use (fixed in GCC 13).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

// Ternary-logic tables: bit (x << 2 | y << 1 | z) of the immediate is the function's value.
constexpr int kChooseYOrZ = 0xCA;  // x ? y : z
constexpr int kChooseXOrY = 0xE4;  // z ? x : y
constexpr int kParity = 0x96;      // x ^ y ^ z
constexpr int kYXorXOrNotZ = 0x39; // y ^ (x | ~z)

struct Avx512Ops {
    using V = __m512i;
    static constexpr int kLanes = kAvx512Lanes;
    static constexpr bool kBroadcastFromMemory = true;
    static V Add(V x, V y) { return _mm512_add_epi32(x, y); }
    static V Broadcast(uint32_t k) { return _mm512_set1_epi32(static_cast<int>(k)); }
    template <int N> static V Rotate(V x) { return _mm512_rol_epi32(x, N); }
    static V F(V x, V y, V z) { return _mm512_ternarylogic_epi32(x, y, z, kChooseYOrZ); }
    static V G(V x, V y, V z) { return _mm512_ternarylogic_epi32(x, y, z, kChooseXOrY); }
    static V H(V x, V y, V z) { return _mm512_ternarylogic_epi32(x, y, z, kParity); }
    static V I(V x, V y, V z) { return _mm512_ternarylogic_epi32(x, y, z, kYXorXOrNotZ); }
    static V LoadState(const uint32_t* Words) { return _mm512_loadu_si512(Words); }
    static void StoreState(uint32_t* Words, V Value) { _mm512_storeu_si512(Words, Value); }
    // A 16 x 16 transpose of 32-bit words.
    static void LoadWords(V* X, const uint8_t* const* Block) {
        __m512i r[16], t[16];
        for (int i = 0; i < 16; ++i)
            r[i] = _mm512_loadu_si512(Block[i]);
        // Pairs of lanes interleaved within each 128-bit quarter.
        for (int i = 0; i < 16; i += 2) {
            t[i] = _mm512_unpacklo_epi32(r[i], r[i + 1]);
            t[i + 1] = _mm512_unpackhi_epi32(r[i], r[i + 1]);
        }
        // Quarter q of r[4k + m] now holds word 4q + m of lanes 4k .. 4k + 3.
        for (int k = 0; k < 16; k += 4) {
            r[k] = _mm512_unpacklo_epi64(t[k], t[k + 2]);
            r[k + 1] = _mm512_unpackhi_epi64(t[k], t[k + 2]);
            r[k + 2] = _mm512_unpacklo_epi64(t[k + 1], t[k + 3]);
            r[k + 3] = _mm512_unpackhi_epi64(t[k + 1], t[k + 3]);
        }
        // A 4 x 4 transpose of quarters for each m.
        for (int m = 0; m < 4; ++m) {
            const __m512i p0 = _mm512_shuffle_i32x4(r[m], r[4 + m], 0x44);
            const __m512i p1 = _mm512_shuffle_i32x4(r[m], r[4 + m], 0xEE);
            const __m512i p2 = _mm512_shuffle_i32x4(r[8 + m], r[12 + m], 0x44);
            const __m512i p3 = _mm512_shuffle_i32x4(r[8 + m], r[12 + m], 0xEE);
            X[m] = _mm512_shuffle_i32x4(p0, p2, 0x88);
            X[4 + m] = _mm512_shuffle_i32x4(p0, p2, 0xDD);
            X[8 + m] = _mm512_shuffle_i32x4(p1, p3, 0x88);
            X[12 + m] = _mm512_shuffle_i32x4(p1, p3, 0xDD);
        }
    }
};

} // namespace

void Md5LanesAvx512(uint32_t* State, const uint8_t* const* Next, const size_t* Advance,
                    size_t Blocks) {
    md5rounds::TransformLanes<Avx512Ops>(State, Next, Advance, Blocks);
}
