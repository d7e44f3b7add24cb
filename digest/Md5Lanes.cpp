/*
 * Digests several MD5 messages at once by giving each a lane and running one kernel, picked at
 * construction, over the whole width. A lane is started or resumed, then fed and run in turns
 * until its message is finished or suspended; feeding, finishing and suspending all require a lane
 * with no whole block left. Chaining words lie in one shared array grouped by word, while each
 * lane's own record tracks its unread bytes and its tail. A pass plans the blocks, saves the
 * state, runs the kernel, then settles every lane.
 */
#include "digest/Md5Lanes.h"

#include "digest/Md5Constants.h"
#include "digest/Md5LaneKernels.h"
#include "digest/Md5Transform.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Up to this many lanes with blocks, one stream each on the scalar transform is faster than a
// pass of the whole width, whose other lanes would be computed for nothing.
constexpr int kScalarLanes = 2;
// The kernel loads 64 bytes for every lane, so a lane without blocks needs readable memory too.
const uint8_t kDummyBlock[64] = {};

} // namespace

// Built without VOSTRANE_X86_LANES, both vector kinds fall to the default and count as
// unsupported, which leaves BestLaneKind the portable one.
bool LaneKindSupported(LaneKind Kind) {
    switch (Kind) {
#ifdef VOSTRANE_X86_LANES
    case LaneKind::Avx512:
        return __builtin_cpu_supports("avx512f");
    case LaneKind::Avx2:
        return __builtin_cpu_supports("avx2");
#endif
    case LaneKind::Portable:
        return true;
    default:
        return false;
    }
}

LaneKind BestLaneKind() {
    for (LaneKind kind : {LaneKind::Avx512, LaneKind::Avx2})
        if (LaneKindSupported(kind))
            return kind;
    return LaneKind::Portable;
}

const char* LaneKindName(LaneKind Kind) {
    switch (Kind) {
    case LaneKind::Avx512:
        return "AVX-512";
    case LaneKind::Avx2:
        return "AVX2";
    default:
        return "portable";
    }
}

Md5Lanes::Md5Lanes(LaneKind Kind) {
    if (!LaneKindSupported(Kind))
        throw std::invalid_argument(std::string(LaneKindName(Kind)) + " not supported here");
    switch (Kind) {
#ifdef VOSTRANE_X86_LANES
    case LaneKind::Avx512:
        m_count = kAvx512Lanes;
        m_kernel = Md5LanesAvx512;
        break;
    case LaneKind::Avx2:
        m_count = kAvx2Lanes;
        m_kernel = Md5LanesAvx2;
        break;
#endif
    default:
        m_count = kPortableLanes;
        m_kernel = Md5LanesPortable;
    }
    // Idle lanes' words are loaded and saved with the rest, so they need a defined value from the
    // start.
    std::fill(std::begin(m_state), std::end(m_state), 0);
}

void Md5Lanes::Start(int Lane) {
    CheckLane(Lane);
    m_lanes[Lane] = LaneState();
    m_lanes[Lane].Busy = true;
    for (int word = 0; word < 4; ++word)
        StateWord(word, Lane) = md5::kInitialState[word];
}

// CheckReady guarantees that no whole block is pending, so the four state words, the length and a
// tail under 64 bytes are all there is to carry over.
Md5Progress Md5Lanes::Suspend(int Lane) {
    CheckReady(Lane);
    LaneState& lane = m_lanes[Lane];
    Md5Progress progress;
    for (int word = 0; word < 4; ++word)
        progress.State[word] = StateWord(word, Lane);
    progress.Length = lane.Length;
    progress.TailLength = lane.TailLength;
    std::memcpy(progress.Tail, lane.Tail, lane.TailLength);
    lane = LaneState();
    return progress;
}

void Md5Lanes::Resume(int Lane, const Md5Progress& Progress) {
    Start(Lane);
    LaneState& lane = m_lanes[Lane];
    for (int word = 0; word < 4; ++word)
        StateWord(word, Lane) = Progress.State[word];
    lane.Length = Progress.Length;
    // A tail of 64 would mark a whole block as waiting, and a larger one would overrun Tail.
    lane.TailLength = std::min(Progress.TailLength, 63u);
    std::memcpy(lane.Tail, Progress.Tail, lane.TailLength);
}

void Md5Lanes::CheckLane(int Lane) const {
    if (Lane < 0 || Lane >= m_count)
        throw std::out_of_range("no such MD5 lane");
}

void Md5Lanes::CheckReady(int Lane) const {
    CheckLane(Lane);
    if (!m_lanes[Lane].Busy || !Hungry(Lane))
        throw std::logic_error("MD5 lane not ready for more bytes or its end");
}

// Tops up a partial tail first, then leaves the rest in the caller's buffer. With 10 bytes in the
// tail and Len 200, 54 complete the block and 146 stay in Left; after the tail block and two more,
// 18 become the new tail.
void Md5Lanes::Feed(int Lane, const void* Data, size_t Len) {
    CheckReady(Lane);
    LaneState& lane = m_lanes[Lane];
    const uint8_t* bytes = static_cast<const uint8_t*>(Data);
    // Counted before the top-up below reduces Len, since the padding needs the full message
    // length.
    lane.Length += Len;
    if (lane.TailLength != 0 && Len != 0) {
        const size_t taken = std::min<size_t>(64 - lane.TailLength, Len);
        std::memcpy(lane.Tail + lane.TailLength, bytes, taken);
        lane.TailLength += static_cast<unsigned>(taken);
        bytes += taken;
        Len -= taken;
    }
    lane.Next = bytes;
    lane.Left = Len;
    KeepTail(lane);
}

// Once no whole block is left before them, the last bytes move into the lane.
void Md5Lanes::KeepTail(LaneState& State) {
    // While a full block waits in Tail, a short remainder has to stay in the caller's buffer; it
    // moves here once that block is digested.
    if (State.TailLength == 0 && State.Left < 64 && State.Left != 0) {
        std::memcpy(State.Tail, State.Next, State.Left);
        State.TailLength = static_cast<unsigned>(State.Left);
        State.Left = 0;
    }
}

void Md5Lanes::RunScalar(int Lane) {
    LaneState& lane = m_lanes[Lane];
    uint32_t state[4];
    for (int word = 0; word < 4; ++word)
        state[word] = StateWord(word, Lane);
    // The tail holds bytes that come before Next, so it goes first.
    if (lane.TailLength == 64) {
        Md5Transform(state, lane.Tail);
        lane.TailLength = 0;
    }
    for (; lane.Left >= 64; lane.Left -= 64, lane.Next += 64)
        Md5Transform(state, lane.Next);
    for (int word = 0; word < 4; ++word)
        StateWord(word, Lane) = state[word];
    KeepTail(lane);
}

// The pass is as long as the shortest lane allows: with 640 and 200 bytes left, 10 and 3 blocks,
// it runs 3. A waiting tail block limits it to 1, since an advance of 0 would digest that block
// again.
size_t Md5Lanes::KernelBlocks(const uint8_t** Next, size_t* Advance) const {
    size_t blocks = SIZE_MAX;
    for (int i = 0; i < m_count; ++i) {
        const LaneState& lane = m_lanes[i];
        if (!HasBlocks(lane)) {
            Next[i] = kDummyBlock;
            Advance[i] = 0;
        } else if (lane.TailLength == 64) {
            Next[i] = lane.Tail;
            Advance[i] = 0;
            blocks = 1;
        } else {
            Next[i] = lane.Next;
            Advance[i] = 64;
            blocks = std::min(blocks, lane.Left / 64);
        }
    }
    return blocks;
}

bool Md5Lanes::AfterKernel(size_t Blocks, const uint32_t* Kept) {
    bool someoneHungry = false;
    for (int i = 0; i < m_count; ++i) {
        LaneState& lane = m_lanes[i];
        // Nothing has changed this lane since KernelBlocks, so the test picks out the same lanes
        // that were given the dummy.
        if (!HasBlocks(lane)) {
            for (int word = 0; word < 4; ++word)
                StateWord(word, i) = Kept[word * m_count + i];
            continue;
        }
        if (lane.TailLength == 64) {
            lane.TailLength = 0;
        } else {
            lane.Next += 64 * Blocks;
            lane.Left -= 64 * Blocks;
        }
        KeepTail(lane);
        // Lanes that had no blocks in this pass never get here, so an idle lane doesn't end Run.
        someoneHungry = someoneHungry || !HasBlocks(lane);
    }
    return someoneHungry;
}

void Md5Lanes::Run() {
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
        const size_t blocks = KernelBlocks(next, advance);
        if (blocks == SIZE_MAX)
            return;
        // Lanes without blocks are computed as dummies; their state is put back afterwards.
        uint32_t kept[4 * kMaxLanes];
        // Only the m_count columns in use are saved; AfterKernel indexes the copy with the same
        // word * m_count + lane layout.
        std::memcpy(kept, m_state, sizeof(uint32_t) * 4 * m_count);
        m_kernel(m_state, next, advance, blocks);
        if (AfterKernel(blocks, kept))
            return;
    }
}

bool Md5Lanes::Hungry(int Lane) const {
    return !HasBlocks(m_lanes[Lane]);
}

Md5Digest Md5Lanes::Finish(int Lane) {
    CheckReady(Lane);
    LaneState& lane = m_lanes[Lane];
    uint32_t state[4];
    for (int word = 0; word < 4; ++word)
        state[word] = StateWord(word, Lane);

    // MD5 padding adds at least one byte and an 8-byte length, so a tail of 56 to 63 bytes needs a
    // second block.
    uint8_t blocks[128];
    const int count = md5::FinalBlocks(lane.Tail, lane.TailLength, lane.Length, blocks);
    for (int block = 0; block < count; ++block)
        Md5Transform(state, blocks + 64 * block);

    Md5Digest digest;
    for (int word = 0; word < 4; ++word)
        md5::StoreLittleEndian(digest.Bytes.data() + 4 * word, state[word], 4);
    lane = LaneState();
    return digest;
}
