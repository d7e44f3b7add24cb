// Four lanes in generic vectors: SSE2 on any x86-64, plain words where there is no SIMD.

#include "digest/Md5LaneKernels.h"
#include "digest/Md5Rounds.h"

namespace {

using Words = uint32_t __attribute__((vector_size(16)));

// The operators act on each 32-bit element separately and wrap modulo 2^32, as MD5 addition
// requires.
struct PortableOps {
    using V = Words;
    static constexpr int kLanes = kPortableLanes;
    static constexpr bool kBroadcastFromMemory = true;
    static V Add(V x, V y) { return x + y; }
    static V Broadcast(uint32_t k) { return V{k, k, k, k}; }
    // Both shift counts must stay below 32, so N may be 1 to 31.
    template <int N> static V Rotate(V x) { return (x << N) | (x >> (32 - N)); }
    static V F(V x, V y, V z) { return z ^ (x & (y ^ z)); }
    static V G(V x, V y, V z) { return (x & z) | (y & ~z); }
    static V H(V x, V y, V z) { return x ^ y ^ z; }
    static V I(V x, V y, V z) { return y ^ (x | ~z); }
    // The parameter hides the alias of the same name, which is why the vector type is written as V
    // here.
    static V LoadState(const uint32_t* Words) { return V{Words[0], Words[1], Words[2], Words[3]}; }
    static void StoreState(uint32_t* Words, V Value) {
        for (int lane = 0; lane < kLanes; ++lane)
            Words[lane] = Value[lane];
    }
    // Transposes one word at a time: X[5][2] is read from offset 20 of Block[2]. Block pointers
    // need no particular alignment for the offsets used here.
    static void LoadWords(V* X, const uint8_t* const* Block) {
        for (int w = 0; w < 16; ++w)
            for (int lane = 0; lane < kLanes; ++lane)
                X[w][lane] = md5::LoadLittleEndian32(Block[lane] + 4 * w);
    }
};

} // namespace

void Md5LanesPortable(uint32_t* State, const uint8_t* const* Next, const size_t* Advance,
                      size_t Blocks) {
    md5rounds::TransformLanes<PortableOps>(State, Next, Advance, Blocks);
}
