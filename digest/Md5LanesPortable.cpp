// Four lanes in generic vectors: SSE2 on any x86-64, plain words where there is no SIMD.

#include "digest/Md5LaneKernels.h"
#include "digest/Md5Rounds.h"

namespace {

using Words = uint32_t __attribute__((vector_size(16)));

struct PortableOps {
    using V = Words;
    static constexpr bool kBroadcastFromMemory = true;
    static V Add(V x, V y) { return x + y; }
    static V Broadcast(uint32_t k) { return V{k, k, k, k}; }
    template <int N> static V Rotate(V x) { return (x << N) | (x >> (32 - N)); }
    static V F(V x, V y, V z) { return z ^ (x & (y ^ z)); }
    static V G(V x, V y, V z) { return (x & z) | (y & ~z); }
    static V H(V x, V y, V z) { return x ^ y ^ z; }
    static V I(V x, V y, V z) { return y ^ (x | ~z); }
};

} // namespace

void Md5LanesPortable(uint32_t* State, const uint8_t* const* Next, const size_t* Advance,
                      size_t Blocks) {
    Words state[4];
    for (int w = 0; w < 4; ++w)
        for (int lane = 0; lane < kPortableLanes; ++lane)
            state[w][lane] = State[w * kPortableLanes + lane];
    const uint8_t* block[kPortableLanes];
    for (int lane = 0; lane < kPortableLanes; ++lane)
        block[lane] = Next[lane];
    for (size_t n = 0; n < Blocks; ++n) {
        Words x[16];
        for (int w = 0; w < 16; ++w)
            for (int lane = 0; lane < kPortableLanes; ++lane)
                x[w][lane] = md5::LoadLittleEndian32(block[lane] + 4 * w);
        md5rounds::Transform<PortableOps>(state, x);
        for (int lane = 0; lane < kPortableLanes; ++lane)
            block[lane] += Advance[lane];
    }
    for (int w = 0; w < 4; ++w)
        for (int lane = 0; lane < kPortableLanes; ++lane)
            State[w * kPortableLanes + lane] = state[w][lane];
}
