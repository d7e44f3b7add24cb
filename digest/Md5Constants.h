#pragma once

// What every MD5 engine of the unit shares (RFC 1321): the initial state, the per-step constants
// and shifts, the order of the message words, the byte order and the padding.

#include <cstdint>
#include <cstring>

namespace md5 {

constexpr uint32_t kInitialState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// T[1] to T[64]: the integer part of 2^32 x |sin i|.
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// The shift of each round at each position of its cycle of four steps.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The message word that step Step (0 to 63) takes.
constexpr int MessageWord(int Step) {
    switch (Step / 16) {
    case 0:
        return Step;
    case 1:
        return (5 * Step + 1) % 16;
    case 2:
        return (3 * Step + 5) % 16;
    default:
        return (7 * Step) % 16;
    }
}

// Message words and the length are little-endian whatever the host's order.
inline uint32_t LoadLittleEndian32(const uint8_t* Bytes) {
    return uint32_t(Bytes[0]) | uint32_t(Bytes[1]) << 8 | uint32_t(Bytes[2]) << 16 |
           uint32_t(Bytes[3]) << 24;
}

inline void StoreLittleEndian(uint8_t* Bytes, uint64_t Value, int Count) {
    for (int i = 0; i < Count; ++i)
        Bytes[i] = static_cast<uint8_t>(Value >> (8 * i));
}

// The last one or two blocks of a message of MessageBytes bytes whose final TailLength (fewer
// than 64) bytes are Tail: those bytes, the byte 0x80, zeros, then the length in bits. Returns
// the number of blocks written.
inline int FinalBlocks(const uint8_t* Tail, unsigned TailLength, uint64_t MessageBytes,
                       uint8_t (&Blocks)[128]) {
    std::memset(Blocks, 0, sizeof Blocks);
    std::memcpy(Blocks, Tail, TailLength);
    Blocks[TailLength] = 0x80;
    const int count = TailLength < 56 ? 1 : 2;
    StoreLittleEndian(Blocks + 64 * count - 8, MessageBytes * 8, 8);
    return count;
}

} // namespace md5
