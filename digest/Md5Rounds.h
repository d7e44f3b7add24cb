#pragma once

// The 64 MD5 steps over a value type that holds one 32-bit word of one message (the scalar
// engine) or of several independent messages (the lanes). Every file that includes this
// compiles its own copy for its own instruction set: the anonymous namespace keeps the linker
// from merging copies built with different flags.

#include "digest/Md5Constants.h"

#include <cstddef>
#include <utility>

namespace {

namespace md5rounds {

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
        Ops::Add(R[A], Ops::Add(X[md5::MessageWord(I)], Ops::Broadcast(Sines[I])));
    R[A] = Ops::Add(b, Ops::template Rotate<md5::kShifts[Round][I % 4]>(Ops::Add(early, f)));
}

template <class Ops, size_t... I>
inline void Steps(typename Ops::V (&R)[4], const typename Ops::V* X, const uint32_t* Sines,
                  std::index_sequence<I...>) {
    (Step<Ops, I>(R, X, Sines), ...);
}

// Ops gives the value type V, Add, Broadcast, Rotate<N>, the round functions F, G, H, I, and
// kBroadcastFromMemory. State is A, B, C, D; X the 16 message words.
template <class Ops> inline void Transform(typename Ops::V (&State)[4], const typename Ops::V* X) {
    const uint32_t* sines = md5::kSines;
    // Hidden from the optimiser so that a vector engine broadcasts each constant straight from
    // memory rather than building it in a general register, three instructions a step. The
    // scalar engine keeps them as immediates.
    if constexpr (Ops::kBroadcastFromMemory)
        __asm__("" : "+r"(sines));
    typename Ops::V R[4] = {State[0], State[1], State[2], State[3]};
    Steps<Ops>(R, X, sines, std::make_index_sequence<64>());
    for (int i = 0; i < 4; ++i)
        State[i] = Ops::Add(State[i], R[i]);
}

// The lane kernels' loop (Md5LaneKernels.h): Ops also gives kLanes, LoadState and StoreState for
// one state word of every lane, and LoadWords, which puts word w of lane i's block into X[w],
// element i.
template <class Ops>
inline void TransformLanes(uint32_t* State, const uint8_t* const* Next, const size_t* Advance,
                           size_t Blocks) {
    typename Ops::V state[4];
    for (int w = 0; w < 4; ++w)
        state[w] = Ops::LoadState(State + w * Ops::kLanes);
    const uint8_t* block[Ops::kLanes];
    for (int lane = 0; lane < Ops::kLanes; ++lane)
        block[lane] = Next[lane];
    for (size_t n = 0; n < Blocks; ++n) {
        typename Ops::V x[16];
        Ops::LoadWords(x, block);
        Transform<Ops>(state, x);
        for (int lane = 0; lane < Ops::kLanes; ++lane)
            block[lane] += Advance[lane];
    }
    for (int w = 0; w < 4; ++w)
        Ops::StoreState(State + w * Ops::kLanes, state[w]);
}

} // namespace md5rounds

} // namespace
