#pragma once

// The 64 MD5 steps over vectors that each hold one 32-bit word of several independent messages.
// Every kernel file includes this and compiles its own copy for its own instruction set: the
// anonymous namespace keeps the linker from merging copies built with different flags.

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

namespace md5rounds {

constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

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

// Step I updates A, D, C, B in turn, reading the other three in the order after it.
template <class Ops, int I>
inline void Step(typename Ops::V (&R)[4], const typename Ops::V* X, const uint32_t* Sines) {
    constexpr int Round = I / 16;
    constexpr int A = (4 - I % 4) % 4;
    const typename Ops::V b = R[(A + 1) % 4], c = R[(A + 2) % 4], d = R[(A + 3) % 4];
    typename Ops::V f;
    if constexpr (Round == 0)
        f = Ops::F(b, c, d);
    else if constexpr (Round == 1)
        f = Ops::G(b, c, d);
    else if constexpr (Round == 2)
        f = Ops::H(b, c, d);
    else
        f = Ops::I(b, c, d);
    // a + x + k does not wait for b, so it is summed first.
    const typename Ops::V early =
        Ops::Add(R[A], Ops::Add(X[MessageWord(I)], Ops::Broadcast(Sines[I])));
    R[A] = Ops::Add(b, Ops::template Rotate<kShifts[Round][I % 4]>(Ops::Add(early, f)));
}

template <class Ops, size_t... I>
inline void Steps(typename Ops::V (&R)[4], const typename Ops::V* X, const uint32_t* Sines,
                  std::index_sequence<I...>) {
    (Step<Ops, I>(R, X, Sines), ...);
}

// Ops gives the vector type V and Add, Broadcast, Rotate<N> and the round functions F, G, H, I.
// State is A, B, C, D; X the 16 message words.
template <class Ops> inline void Transform(typename Ops::V (&State)[4], const typename Ops::V* X) {
    // Hidden from the optimiser so that each constant is broadcast straight from memory
    // rather than built in a general register and moved over, three instructions a step.
    const uint32_t* sines = kSines;
    __asm__("" : "+r"(sines));
    typename Ops::V R[4] = {State[0], State[1], State[2], State[3]};
    Steps<Ops>(R, X, sines, std::make_index_sequence<64>());
    for (int i = 0; i < 4; ++i)
        State[i] = Ops::Add(State[i], R[i]);
}

} // namespace md5rounds

} // namespace
