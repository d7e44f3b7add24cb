#pragma once

#include "digest/Md5Digest.h"

#include <cstddef>
#include <cstdint>

enum class LaneKind { Portable, Avx2, Avx512 };

// The widest kind this processor and system run; chosen here, never by a setting.
LaneKind BestLaneKind();
bool LaneKindSupported(LaneKind Kind);
// "AVX-512", "AVX2" or "portable".
const char* LaneKindName(LaneKind Kind);

// A message digested part way, to go on in another lane, of any kind and object.
struct Md5Progress {
    uint32_t State[4] = {};
    uint64_t Length = 0; // bytes fed so far
    unsigned TailLength = 0;
    uint8_t Tail[64] = {}; // the last Length % 64 bytes fed
};

// Several messages digested side by side, one per lane. A lane is idle, or holds a message in
// progress. Not thread-safe; one object per thread.
class Md5Lanes {
public:
    // Kind must be supported.
    explicit Md5Lanes(LaneKind Kind = BestLaneKind());
    int Count() const { return m_count; } // 16, 8 or 4

    // A new message in Lane, dropping any message it held.
    void Start(int Lane);
    // Hands Len more bytes of the lane's message; only when Hungry(Lane) and not idle. The lane
    // keeps the pointer and reads the bytes during Run: they must stay untouched until
    // Hungry(Lane) is true again.
    void Feed(int Lane, const void* Data, size_t Len);
    // Transforms whole blocks in every lane that has bytes left, until at least one of them has
    // used all it was fed. A tail of fewer than 64 bytes is copied into the lane, so its buffer
    // may be reused. Lanes that are idle or hungry keep their state. Returns at once when no lane
    // has bytes left. With only one or two such lanes, each runs on the scalar transform to the
    // end of its blocks: a full-width pass would compute the others for nothing.
    void Run();
    // Used every byte fed so far (or idle).
    bool Hungry(int Lane) const;
    // Ends the lane's message: pads, transforms what is left, returns the digest; the lane is
    // then idle. Only when Hungry(Lane) and not idle.
    Md5Digest Finish(int Lane);
    // Takes the lane's message out, to go on elsewhere; the lane is then idle. Only when
    // Hungry(Lane) and not idle.
    Md5Progress Suspend(int Lane);
    // A message taken out of a lane goes on in Lane, dropping any message it held.
    void Resume(int Lane, const Md5Progress& Progress);

private:
    static constexpr int kMaxLanes = 16;

    struct LaneState {
        bool Busy = false;
        const uint8_t* Next = nullptr; // the caller's bytes not yet used
        size_t Left = 0;               // 64 or more, or 0
        uint64_t Length = 0;           // bytes fed since Start
        unsigned TailLength = 0;       // 64: a whole block waits in Tail, before Next
        uint8_t Tail[64];
    };

    void CheckLane(int Lane) const;
    void CheckReady(int Lane) const;
    bool HasBlocks(const LaneState& State) const {
        return State.TailLength == 64 || State.Left != 0;
    }
    void KeepTail(LaneState& State);
    // Every whole block the lane holds, on the scalar transform.
    void RunScalar(int Lane);
    // One run of the kernel over every lane: the blocks it may take from each (Next, and how far
    // a block moves it, Advance; a dummy for a lane without blocks); SIZE_MAX when none has any.
    size_t KernelBlocks(const uint8_t** Next, size_t* Advance) const;
    // After the kernel ran Blocks blocks: lanes without blocks get their state back from Kept,
    // the others move past what was digested. True when a lane now wants more bytes.
    bool AfterKernel(size_t Blocks, const uint32_t* Kept);
    uint32_t& StateWord(int Word, int Lane) { return m_state[Word * m_count + Lane]; }

    int m_count;
    void (*m_kernel)(uint32_t*, const uint8_t* const*, const size_t*, size_t);
    alignas(64) uint32_t m_state[4 * kMaxLanes]; // word A of every lane, then B, C, D
    LaneState m_lanes[kMaxLanes];
};
