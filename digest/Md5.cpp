#include "digest/Md5.h"

#include "digest/Md5Rounds.h"
#include "digest/Md5Transform.h"

#include <cstring>

namespace {

// The auxiliary functions in forms with the RFC's values that leave the step's dependency on
// b as short as possible: F and I need two operations after b, G and H one.
struct ScalarOps {
    using V = uint32_t;
    static constexpr bool kBroadcastFromMemory = false;
    static V Add(V x, V y) { return x + y; }
    static V Broadcast(uint32_t k) { return k; }
    template <int N> static V Rotate(V x) { return (x << N) | (x >> (32 - N)); }
    static V F(V x, V y, V z) { return z ^ (x & (y ^ z)); }
    // The two halves never share a bit, so adding them equals or-ing them.
    static V G(V x, V y, V z) { return (y & ~z) + (x & z); }
    static V H(V x, V y, V z) { return x ^ (y ^ z); }
    static V I(V x, V y, V z) { return y ^ (x | ~z); }
};

// The barrier tells the compiler the bytes may still be read, so a wipe of a dead buffer stays.
void Wipe(void* Bytes, size_t Length) {
    std::memset(Bytes, 0, Length);
    __asm__ __volatile__("" : : "r"(Bytes) : "memory");
}

} // namespace

void Md5Transform(uint32_t* State, const uint8_t* Block) {
    uint32_t x[16];
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The words already lie in memory in this order; a byte loop would be vectorised badly.
    std::memcpy(x, Block, sizeof x);
#else
    for (int i = 0; i < 16; ++i)
        x[i] = md5::LoadLittleEndian32(Block + 4 * i);
#endif
    uint32_t(&state)[4] = *reinterpret_cast<uint32_t(*)[4]>(State);
    md5rounds::Transform<ScalarOps>(state, x);
    // Decoded message words are not left on the stack.
    Wipe(x, sizeof x);
}

Md5::Md5() {
    std::memcpy(m_state, md5::kInitialState, sizeof m_state);
}

Md5::~Md5() {
    Wipe(m_state, sizeof m_state);
    Wipe(m_buffer, sizeof m_buffer);
}

void Md5::Update(const void* Data, size_t Length) {
    if (Length == 0)
        return;
    const uint8_t* input = static_cast<const uint8_t*>(Data);
    size_t waiting = m_length % 64;
    m_length += Length;
    if (waiting != 0) {
        const size_t taken = Length < 64 - waiting ? Length : 64 - waiting;
        std::memcpy(m_buffer + waiting, input, taken);
        input += taken;
        Length -= taken;
        waiting += taken;
        if (waiting < 64)
            return;
        Md5Transform(m_state, m_buffer);
    }
    for (; Length >= 64; input += 64, Length -= 64)
        Md5Transform(m_state, input);
    if (Length != 0)
        std::memcpy(m_buffer, input, Length);
}

Md5Digest Md5::Finish() {
    uint8_t blocks[128];
    const int count =
        md5::FinalBlocks(m_buffer, static_cast<unsigned>(m_length % 64), m_length, blocks);
    for (int block = 0; block < count; ++block)
        Md5Transform(m_state, blocks + 64 * block);
    Md5Digest digest;
    for (int word = 0; word < 4; ++word)
        md5::StoreLittleEndian(digest.Bytes.data() + 4 * word, m_state[word], 4);
    Wipe(blocks, sizeof blocks);
    Wipe(m_state, sizeof m_state);
    Wipe(m_buffer, sizeof m_buffer);
    m_length = 0;
    return digest;
}
