#pragma once

#include "core/scan/DeviceReads.h"
#include "core/scan/ReadPolicy.h"
#include "core/scan/ScanCounters.h"

#include <chrono>
#include <vector>

class WorkerLanes;

// Where the next bytes of each of a worker's lanes come from, as ReadPolicy.h decides, and the
// reads that bring them: the page cache, read by the worker into the lane's buffer, or the
// device readers' chunks, which come through the worker's inbox. What comes is fed to the lane.
class LaneReads {
public:
    // Buffers: kLaneReadSize bytes for each lane.
    LaneReads(WorkerLanes& Lanes, const ScanPlan& Plan, DeviceReads& Device, ChunkInbox& Inbox,
              unsigned char* Buffers);

    // The file just started in Lane: its first read, or its first chunk asked of the device. A
    // file handed on part read goes on where its bytes came from.
    void Begin(int Lane);
    // The hungry lane's next bytes, fed; false while none could come.
    bool Next(int Lane);
    // Waits for the bytes of the first file in listing order whose bytes the device was asked
    // for; false when there is none.
    bool AwaitAsked();
    // Readies the lane's file to go on in another worker: bytes from the device stop coming, and
    // those come and not fed go back (the page cache has them), so that the file goes on from
    // the page cache. False, nothing changed, while a device reader reads it.
    bool Release(int Lane);
    // The chunks the device readers read, to their lanes; waits up to Wait when none has come.
    void TakeChunks(std::chrono::milliseconds Wait);

    // What the reads brought, from the page cache and from the device.
    const ReadTally& Tally() const { return m_tally; }

private:
    // Reads the lane's next block: what the page cache holds, or with Wait plainly. False when
    // the device has not yet brought what it was asked for.
    bool ReadFromPageCache(int Lane, bool Wait);
    // Feeds the lane its next chunk from the device; false while none has come.
    bool FeedFromDevice(int Lane);
    // The lane's file's bytes come from To from now on; a file for the device readers is queued
    // there.
    void Switch(int Lane, Source To);
    unsigned char* Buffer(int Lane) const;

    WorkerLanes& m_lanes;
    const ScanPlan& m_plan;
    DeviceReads& m_device;
    ChunkInbox& m_inbox;
    unsigned char* const m_buffers;
    // The file system refuses reads of only what the page cache holds.
    bool m_cannotTellByReading = false;
    std::vector<DeviceChunk> m_arrived;
    ReadTally m_tally;
};
