/*
 * Digests several independent MD5 messages at once by keeping their states interleaved and passing
 * them to a kernel of the width chosen at construction. A message goes through Start, then Feed
 * and Run in turn, then Finish. Feed records the caller's pointer and Run consumes whole blocks,
 * while an incomplete block waits in the lane's tail. Run picks between the kernel and the scalar
 * transform by how many lanes have blocks, and both paths work on the same stored state. Finish
 * always pads on the scalar transform.
 */
#include "md5_lanes.h"

#include "md5_lanes_kernels.h"
#include "md5_transform.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr uint32_t kInitialState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
// Up to this many lanes with blocks, one stream each on the scalar transform is faster than a
// pass of the whole width, whose other lanes would be computed for nothing.
constexpr int kScalarLanes = 2;
// Gives lanes without blocks 64 readable bytes; with an advance of 0 the kernel rereads them for
// each block.
const uint8_t kDummyBlock[64] = {};

// Shifting makes the byte order independent of the host. Count is at most 8.
void PutLittleEndian(uint8_t* Bytes, uint64_t Value, int Count) {
    for (int i = 0; i < Count; ++i)
        Bytes[i] = static_cast<uint8_t>(Value >> (8 * i));
}

} // namespace

// Without VOSTRANE_X86_LANES the vector kinds reach the default and count as unsupported.
bool MD5LaneKindSupported(TMD5LaneKind Kind) {
    switch (Kind) {
#ifdef VOSTRANE_X86_LANES
    case TMD5LaneKind::AVX512:
        return __builtin_cpu_supports("avx512f");
    case TMD5LaneKind::AVX2:
        return __builtin_cpu_supports("avx2");
#endif
    case TMD5LaneKind::Portable:
        return true;
    default:
        return false;
    }
}

// Tried from widest to narrowest, so the order of the list decides the result.
TMD5LaneKind MD5BestLaneKind() {
    for (TMD5LaneKind kind : {TMD5LaneKind::AVX512, TMD5LaneKind::AVX2})
        if (MD5LaneKindSupported(kind))
            return kind;
    return TMD5LaneKind::Portable;
}

const char* MD5LaneKindName(TMD5LaneKind Kind) {
    switch (Kind) {
    case TMD5LaneKind::AVX512:
        return "AVX-512";
    case TMD5LaneKind::AVX2:
        return "AVX2";
    default:
        return "portable";
    }
}

TMD5Lanes::TMD5Lanes(TMD5LaneKind Kind) {
    // Checked before a kernel is chosen, so its instructions never run on a processor that lacks
    // them.
    if (!MD5LaneKindSupported(Kind))
        throw std::invalid_argument(std::string(MD5LaneKindName(Kind)) + " not supported here");
    switch (Kind) {
#ifdef VOSTRANE_X86_LANES
    case TMD5LaneKind::AVX512:
        m_count = kAVX512Lanes;
        m_kernel = MD5LanesAVX512;
        break;
    case TMD5LaneKind::AVX2:
        m_count = kAVX2Lanes;
        m_kernel = MD5LanesAVX2;
        break;
#endif
    default:
        m_count = kPortableLanes;
        m_kernel = MD5LanesPortable;
    }
    // Kernel passes also compute lanes that were never started, so every word needs a defined
    // value.
    std::fill(std::begin(m_state), std::end(m_state), 0);
}

void TMD5Lanes::Start(int Lane) {
    CheckLane(Lane);
    // Resetting the whole lane drops the old tail, pointer and length along with any unfinished
    // message.
    m_lanes[Lane] = TLane();
    m_lanes[Lane].Busy = true;
    for (int word = 0; word < 4; ++word)
        StateWord(word, Lane) = kInitialState[word];
}

void TMD5Lanes::CheckLane(int Lane) const {
    // The limit is the width in use, not the array size: with the portable kernel, lane 4 is
    // refused.
    if (Lane < 0 || Lane >= m_count)
        throw std::out_of_range("no such MD5 lane");
}

void TMD5Lanes::CheckReady(int Lane) const {
    CheckLane(Lane);
    if (!m_lanes[Lane].Busy || !Hungry(Lane))
        throw std::logic_error("MD5 lane not ready for more bytes or its end");
}

void TMD5Lanes::Feed(int Lane, const void* Data, size_t Len) {
    CheckReady(Lane);
    TLane& lane = m_lanes[Lane];
    const uint8_t* bytes = static_cast<const uint8_t*>(Data);
    lane.Length += Len;
    // A partial tail comes before the new bytes and must be filled first. With 50 bytes kept and
    // 200 fed, 14 complete the tail and 186 stay with the caller: two blocks and a new tail of 58.
    if (lane.TailLength != 0 && Len != 0) {
        const size_t taken = std::min<size_t>(64 - lane.TailLength, Len);
        std::memcpy(lane.Tail + lane.TailLength, bytes, taken);
        lane.TailLength += static_cast<unsigned>(taken);
        bytes += taken;
        Len -= taken;
    }
    lane.Next = bytes;
    lane.Left = Len;
    // A short feed into an empty tail is copied at once, leaving the lane hungry without a Run.
    KeepTail(lane);
}

// Once no whole block is left before them, the last bytes move into the lane.
void TMD5Lanes::KeepTail(TLane& Lane) {
    // A tail in use holds earlier bytes, so it must be transformed before it can be overwritten.
    if (Lane.TailLength == 0 && Lane.Left < 64 && Lane.Left != 0) {
        std::memcpy(Lane.Tail, Lane.Next, Lane.Left);
        Lane.TailLength = static_cast<unsigned>(Lane.Left);
        Lane.Left = 0;
    }
}

// One lane's words lie m_count apart in m_state, so they are gathered for MD5Transform and
// scattered back afterwards.
void TMD5Lanes::RunScalar(int Lane) {
    TLane& lane = m_lanes[Lane];
    uint32_t state[4];
    for (int word = 0; word < 4; ++word)
        state[word] = StateWord(word, Lane);
    // The full tail precedes Next in the message, so it goes first.
    if (lane.TailLength == 64) {
        MD5Transform(state, lane.Tail);
        lane.TailLength = 0;
    }
    for (; lane.Left >= 64; lane.Left -= 64, lane.Next += 64)
        MD5Transform(state, lane.Next);
    for (int word = 0; word < 4; ++word)
        StateWord(word, Lane) = state[word];
    KeepTail(lane);
}

void TMD5Lanes::Run() {
    int withBlocks = 0;
    for (int i = 0; i < m_count; ++i)
        withBlocks += HasBlocks(m_lanes[i]) ? 1 : 0;
    if (withBlocks <= kScalarLanes) {
        for (int i = 0; i < m_count; ++i)
            if (HasBlocks(m_lanes[i]))
                RunScalar(i);
        return;
    }
    for (;;) {
        const uint8_t* next[kMaxLanes];
        size_t advance[kMaxLanes];
        size_t blocks = SIZE_MAX;
        for (int i = 0; i < m_count; ++i) {
            const TLane& lane = m_lanes[i];
            if (!HasBlocks(lane)) {
                next[i] = kDummyBlock;
                advance[i] = 0;
            } else if (lane.TailLength == 64) {
                next[i] = lane.Tail;
                advance[i] = 0;
                // The tail is not contiguous with Next, so the pass is cut to one block. Later
                // lanes cannot raise this, as each has at least one.
                blocks = 1;
            } else {
                next[i] = lane.Next;
                advance[i] = 64;
                // The shortest lane sets the pass: 640 and 200 bytes left give 10 and 3 blocks, so
                // 3 are run.
                blocks = std::min(blocks, lane.Left / 64);
            }
        }
        if (blocks == SIZE_MAX)
            return;

        // Lanes without blocks are computed as dummies; their state is put back afterwards.
        uint32_t kept[4 * kMaxLanes];
        std::memcpy(kept, m_state, sizeof(uint32_t) * 4 * m_count);
        m_kernel(m_state, next, advance, blocks);

        bool someoneHungry = false;
        for (int i = 0; i < m_count; ++i) {
            TLane& lane = m_lanes[i];
            // The lane's counters are still those from before the pass, so this finds exactly the
            // lanes given the dummy block.
            if (!HasBlocks(lane)) {
                for (int word = 0; word < 4; ++word)
                    StateWord(word, i) = kept[word * m_count + i];
                continue;
            }
            if (lane.TailLength == 64) {
                lane.TailLength = 0;
            } else {
                lane.Next += 64 * blocks;
                lane.Left -= 64 * blocks;
            }
            KeepTail(lane);
            // Dummy lanes have already been skipped; counting them would end the loop after a
            // single pass.
            someoneHungry = someoneHungry || !HasBlocks(lane);
        }
        if (someoneHungry)
            return;
    }
}

bool TMD5Lanes::Hungry(int Lane) const {
    return !HasBlocks(m_lanes[Lane]);
}

// The readiness check guarantees a tail of at most 63 bytes and nothing left with the caller, so
// one or two blocks finish the message.
TMD5Digest TMD5Lanes::Finish(int Lane) {
    CheckReady(Lane);
    TLane& lane = m_lanes[Lane];
    uint32_t state[4];
    for (int word = 0; word < 4; ++word)
        state[word] = StateWord(word, Lane);

    uint8_t block[64] = {};
    std::memcpy(block, lane.Tail, lane.TailLength);
    block[lane.TailLength] = 0x80;
    // The length needs the last 8 bytes. A 55-byte tail puts 0x80 at 55 and still fits; from 56
    // on, a second block carries the length.
    if (lane.TailLength >= 56) {
        MD5Transform(state, block);
        std::memset(block, 0, sizeof(block));
    }
    // The length is in bits, modulo 2^64.
    PutLittleEndian(block + 56, lane.Length * 8, 8);
    MD5Transform(state, block);

    TMD5Digest digest;
    for (int word = 0; word < 4; ++word)
        PutLittleEndian(digest.v + 4 * word, state[word], 4);
    // The lane is idle again, so Feed and Finish throw until the next Start.
    lane = TLane();
    return digest;
}
