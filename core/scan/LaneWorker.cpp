#include "core/scan/LaneWorker.h"

#include "core/DigestMemory.h"
#include "core/scan/FileOpener.h"
#include "core/scan/LaneReads.h"
#include "core/scan/ScanCounters.h"
#include "core/scan/WorkerDesk.h"
#include "core/scan/WorkerLanes.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>

namespace {

// How long a worker whose every lane waits for the device sleeps before it looks again for new
// files and for the end of the scan; a chunk that comes wakes it at once.
constexpr std::chrono::milliseconds kChunkWait(10);
// Digests read are handed to the run's memory in batches: few turns at its lock, and little
// held meanwhile.
constexpr size_t kRememberBatch = 1024;

class LaneWorker {
public:
    explicit LaneWorker(const WorkerContext& Context)
        : m_context(Context), m_desk(*Context.Desk),
          m_lanes(*Context.Plan, Context.FolderFd, m_desk, *Context.Counters, *Context.Device),
          m_reads(m_lanes, *Context.Plan, *Context.Device, *Context.Inbox, Context.Buffers),
          m_opener(Context.FolderFd, *Context.Folder, *Context.Memory, m_desk, *Context.Counters) {}

    ~LaneWorker() {
        m_context.Memory->Remember(m_lanes.Read());
        ReadTally tally = m_reads.Tally();
        tally.remembered = m_opener.Remembered();
        m_context.Counters->Add(tally);
    }

    void Run() {
        for (;;) {
            if (m_desk.Stopping())
                return;
            m_reads.TakeChunks(std::chrono::milliseconds(0));
            if (!TakeFiles() && m_lanes.Busy() == 0) {
                m_desk.HandOver(m_lanes.Done());
                return;
            }
            if (m_lanes.Busy() > 0 && !Digest()) {
                m_desk.HandOver(m_lanes.Done());
                if (!m_reads.AwaitAsked())
                    m_reads.TakeChunks(kChunkWait);
            }
        }
    }

private:
    // Claims files for idle lanes, as many at once as lanes are idle, handing over the digests
    // done in the same turn at the lock; false once no file will come any more.
    bool TakeFiles() {
        if (!RememberRead())
            return true;
        for (int lane = 0; lane < m_lanes.Count(); ++lane) {
            while (!m_lanes.File(lane).busy) {
                if (m_claimed.empty()) {
                    if (!WorthClaiming())
                        return true;
                    const WorkerDesk::ClaimResult claim =
                        m_desk.Claim(Request(), m_lanes.Done(), m_claimed);
                    if (claim == WorkerDesk::ClaimResult::End)
                        return false;
                    if (claim == WorkerDesk::ClaimResult::NoneNow)
                        return true;
                }
                if (!Place(lane))
                    return true;
            }
        }
        return true;
    }

    // A full batch of digests read goes to the run's memory, with no file in the lanes: the
    // memory's lock may be held a while (its table grows), and a file held in a lane meanwhile
    // would hold back every result after it. False while lanes still hold files.
    bool RememberRead() {
        if (m_lanes.Read().size() < kRememberBatch)
            return true;
        if (m_lanes.Busy() > 0)
            return false;
        m_desk.HandOver(m_lanes.Done());
        m_context.Memory->Remember(m_lanes.Read());
        m_lanes.Read().clear();
        return true;
    }

    // A worker with a long file claims one file at a time, only to hand it on; one with idle
    // lanes and none busy waits for work.
    WorkerDesk::ClaimRequest Request() const {
        WorkerDesk::ClaimRequest request;
        request.wait = m_lanes.Busy() == 0;
        request.listedOnly = m_lanes.HoldsLongFile();
        request.most =
            request.listedOnly ? 1 : static_cast<size_t>(m_lanes.Count() - m_lanes.Busy());
        return request;
    }

    // Whether the idle lanes claim files now. A long file digests alone in its worker, on one
    // processor of its own: its worker claims one file at a time, only to look at its size, and
    // hands it on, up to a lane's worth waiting (that way a longer file found later starts at
    // once: see TakeLonger). A lane whose file has been read whole from memory ends within a few
    // runs of the lanes: while one does, the idle lanes wait until they are half of them, so
    // that a worker of small files claims several at each turn at the lock, not one. A worker
    // with a file from the device claims at once: the device must not wait for the next file to
    // be queued.
    bool WorthClaiming() const {
        const int count = m_lanes.Count();
        if (m_lanes.HoldsLongFile())
            return m_desk.HandedOnCount() < static_cast<size_t>(count);
        if (2 * m_lanes.Busy() <= count)
            return true;
        bool ending = false;
        for (int lane = 0; lane < count; ++lane) {
            const LaneFile& file = m_lanes.File(lane);
            if (!file.busy)
                continue;
            if (file.source == Source::Device || file.source == Source::Asked)
                return m_lanes.Busy() < count;
            ending = ending || !file.stream;
        }
        return !ending && m_lanes.Busy() < count;
    }

    // The first file claimed goes into Lane, or to another worker when this one holds a long
    // file; a file that failed, or whose digest the run's memory holds, is done with. False,
    // the claim kept, when it must wait for a descriptor that one of the scan's own files will
    // free.
    bool Place(int Lane) {
        WorkerDesk::Entry& claim = m_claimed.front();
        if (!claim.opened.Stream) {
            const FileOpener::Outcome outcome = m_opener.Open(claim, m_lanes.Done());
            if (outcome == FileOpener::Outcome::NoDescriptor) {
                m_desk.HandOver(m_lanes.Done());
                if (m_lanes.Busy() == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return false;
            }
            if (outcome == FileOpener::Outcome::Settled) {
                m_claimed.pop_front();
                return true;
            }
        }
        OpenedFile opened = std::move(claim.opened);
        m_claimed.pop_front();
        if (m_lanes.HoldsLongFile()) {
            m_desk.HandOn(std::move(opened));
            return true;
        }
        m_lanes.Start(Lane, std::move(opened));
        m_reads.Begin(Lane);
        return true;
    }

    // Runs the lanes, and gives the hungry ones their next bytes; false when nothing could be
    // done because every busy lane waits for the device.
    bool Digest() {
        bool progressed = m_lanes.Run();
        for (int lane = 0; lane < m_lanes.Count(); ++lane) {
            const LaneFile& file = m_lanes.File(lane);
            if (!file.busy || !m_lanes.Hungry(lane))
                continue;
            if (!file.stream) {
                m_lanes.Finish(lane);
                progressed = true;
            } else if (TakeLonger(lane)) {
                progressed = true;
            } else {
                progressed = m_reads.Next(lane) || progressed;
            }
        }
        return progressed;
    }

    // A long file with fewer bytes left than one handed on by a margin goes back, with its
    // digest so far, for the longer one: the longest left always go on, so that the scan ends
    // with the largest file's digest, not after it. One from the device goes on from the page
    // cache, once no reader reads it.
    bool TakeLonger(int Lane) {
        const LaneFile& file = m_lanes.File(Lane);
        // A file that grew since its open is read to the end of its data: past its size it
        // has nothing left, never less.
        const int64_t left = std::max<int64_t>(0, file.status.st_size - file.total);
        if (!IsLongFile(file.status.st_size) || file.source == Source::Asked ||
            m_desk.MostLeftHandedOn() <= left + kLongFile || !m_reads.Release(Lane))
            return false;
        m_desk.HandOn(m_lanes.Suspend(Lane));
        return true;
    }

    const WorkerContext m_context;
    WorkerDesk& m_desk;
    WorkerLanes m_lanes;
    LaneReads m_reads;
    FileOpener m_opener;
    // Claimed and not placed yet, in listing order: claimed together, or the descriptors ran
    // out.
    std::deque<WorkerDesk::Entry> m_claimed;
};

} // namespace

void RunLaneWorker(const WorkerContext& Context) {
    LaneWorker(Context).Run();
}
