/*
 * Feeds a worker's lanes from the page cache or from device chunks, the source kept in the lane's
 * file deciding which. Begin picks the first source, Next reads by it, and a read that cannot go
 * on picks another through Switch, which also queues files for the device. TakeChunks has to run
 * between turns, since FeedFromDevice looks just at chunks already sorted into the lanes.
 */
#include "core/scan/LaneReads.h"

#include "core/scan/WorkerLanes.h"
#include "platform/ReadOnlyFile.h"

#include <exception>

LaneReads::LaneReads(WorkerLanes& Lanes, const ScanPlan& Plan, DeviceReads& Device,
                     ChunkInbox& Inbox, unsigned char* Buffers)
    : m_lanes(Lanes), m_plan(Plan), m_device(Device), m_inbox(Inbox), m_buffers(Buffers) {}

unsigned char* LaneReads::Buffer(int Lane) const {
    return m_buffers + static_cast<size_t>(kLaneReadSize) * Lane;
}

void LaneReads::Begin(int Lane) {
    LaneFile& file = m_lanes.File(Lane);
    if (file.total > 0)
        return;
    Switch(Lane,
           FirstSource(m_plan, m_cannotTellByReading, file.stream->Handle(), file.status.st_size));
    if (file.source != Source::Device)
        ReadFromPageCache(Lane, false);
}

bool LaneReads::Next(int Lane) {
    return m_lanes.File(Lane).source == Source::Device ? FeedFromDevice(Lane)
                                                       : ReadFromPageCache(Lane, false);
}

void LaneReads::Switch(int Lane, Source To) {
    LaneFile& file = m_lanes.File(Lane);
    file.source = To;
    if (To != Source::Device)
        return;
    DeviceFile queued;
    queued.Index = file.index;
    queued.Stream = file.stream;
    queued.Offset = file.total;
    queued.Size = file.status.st_size;
    queued.Inbox = &m_inbox;
    queued.Lane = Lane;
    // When the queue refuses the file, its source becomes Cached, so the next read is a plain one
    // and the lane does not wait for chunks that cannot come.
    if (!m_device.Queue(std::move(queued)))
        file.source = NextSource(To, ReadMet::NoDeviceReader, file.stream->Handle(), file.total,
                                 file.status.st_size);
}

bool LaneReads::ReadFromPageCache(int Lane, bool Wait) {
    LaneFile& file = m_lanes.File(Lane);
    unsigned char* buffer = Buffer(Lane);
    using Found = ReadOnlyFile::CacheRead::Found;
    ReadOnlyFile::CacheRead got;
    try {
        if (file.source == Source::Cached || Wait)
            got.Bytes = file.stream->ReadDirect(buffer, kLaneReadSize);
        else
            got = file.stream->ReadDirectFromPageCache(buffer, kLaneReadSize);
    } catch (...) {
        m_lanes.Fail(Lane, std::current_exception());
        return true;
    }
    if (got.What == Found::Bytes) {
        (file.source == Source::Asked ? m_tally.awaitedFromDevice : m_tally.fromPageCache) +=
            got.Bytes;
        m_lanes.Feed(Lane, buffer, got.Bytes);
        return true;
    }
    const bool refused = got.What == Found::CannotTell;
    m_cannotTellByReading = m_cannotTellByReading || refused;
    // A 100 KiB file with missing bytes becomes Asked and reports no progress; a 10 MiB one is
    // queued for the device, which counts as progress though nothing was fed; one that ends up
    // Cached is read plainly at once.
    Switch(Lane, NextSource(file.source, refused ? ReadMet::RefusedRead : ReadMet::MissingBytes,
                            file.stream->Handle(), file.total, file.status.st_size));
    if (file.source == Source::Asked)
        return false;
    return file.source == Source::Device || ReadFromPageCache(Lane, Wait);
}

bool LaneReads::AwaitAsked() {
    int first = -1;
    for (int lane = 0; lane < m_lanes.Count(); ++lane) {
        const LaneFile& file = m_lanes.File(lane);
        // Lane numbers do not follow listing order: with files 9 and 7 in lanes 0 and 1, lane 1 is
        // waited for.
        if (file.busy && file.source == Source::Asked && m_lanes.Hungry(lane) &&
            (first < 0 || file.index < m_lanes.File(first).index))
            first = lane;
    }
    return first >= 0 && ReadFromPageCache(first, true);
}

bool LaneReads::Release(int Lane) {
    LaneFile& file = m_lanes.File(Lane);
    if (file.source != Source::Device)
        return true;
    // Withdrawn first, so that no chunk is still to come when the inbox is emptied; then the
    // buffers go back and the stream is set to where the digest stands. With 3 MiB fed and two
    // chunks waiting, reading resumes at 3 MiB.
    if (!m_device.Withdraw(file.index))
        return false;
    TakeChunks(std::chrono::milliseconds(0));
    m_lanes.GiveBackFed(Lane);
    for (const DeviceChunk& chunk : file.chunks)
        m_device.GiveBack(file.index, chunk.Bytes);
    file.chunks.clear();
    file.stream->ReadOnFrom(file.total);
    file.source = Source::CachedPart;
    return true;
}

void LaneReads::TakeChunks(std::chrono::milliseconds Wait) {
    m_arrived.clear();
    m_inbox.Take(m_arrived, Wait);
    for (DeviceChunk& chunk : m_arrived)
        m_lanes.File(chunk.Lane).chunks.push_back(std::move(chunk));
}

bool LaneReads::FeedFromDevice(int Lane) {
    LaneFile& file = m_lanes.File(Lane);
    // The lane is hungry, so it is done with the chunk fed last, whose buffer can go back to the
    // device readers.
    m_lanes.GiveBackFed(Lane);
    if (file.chunks.empty())
        return false;
    DeviceChunk chunk = std::move(file.chunks.front());
    file.chunks.pop_front();
    if (chunk.Error) {
        m_device.GiveBack(file.index, chunk.Bytes);
        m_lanes.Fail(Lane, chunk.Error);
        return true;
    }
    file.fed = chunk;
    m_lanes.Feed(Lane, chunk.Bytes, chunk.Length);
    return true;
}
