/*
 * Keeps one worker's lanes, each pairing an open file with a running MD5 computation. Start fills
 * an idle lane, Feed passes it bytes and Run digests them; Finish, Fail or Suspend then empties it
 * through EndLane. Finished digests gather in m_done for the desk, and those fit to be remembered
 * also in m_read. The stream may close before the digest is finished, so a busy lane need not hold
 * an open file.
 */
#include "core/scan/WorkerLanes.h"

#include "core/scan/FileDigest.h"
#include "core/scan/ScanCounters.h"
#include "platform/FileSystems.h"
#include "platform/ReadOnlyFile.h"

#include <algorithm>

namespace {

// When fstat fails the result is 0, and a lease then proves nothing for a file with any other
// device number.
dev_t DeviceOf(int Fd) {
    struct stat status {};
    return fstat(Fd, &status) == 0 ? status.st_dev : 0;
}

} // namespace

// The plan's lane count is capped by what the digest engine offers: a plan of 16 on an engine of 8
// gives 8 lanes.
WorkerLanes::WorkerLanes(const ScanPlan& Plan, int FolderFd, WorkerDesk& Desk,
                         ScanCounters& Counters, DeviceReads& Device)
    : m_desk(Desk), m_counters(Counters), m_device(Device), m_lanes(Plan.Kind),
      m_count(std::min(Plan.LanesPerWorker, m_lanes.Count())), m_files(m_count),
      m_leasesProve(IsLocalFileSystemOf(FolderFd)), m_folderDevice(DeviceOf(FolderFd)) {}

bool WorkerLanes::HoldsLongFile() const {
    return std::any_of(m_files.begin(), m_files.end(), [](const LaneFile& File) {
        return File.busy && IsLongFile(File.status.st_size);
    });
}

void WorkerLanes::Start(int Lane, OpenedFile Opened) {
    LaneFile& file = m_files[Lane];
    file.busy = true;
    file.index = Opened.Index;
    file.stream = std::move(Opened.Stream);
    file.status = Opened.Status;
    file.readStart = Opened.OpenedAt;
    file.total = Opened.Offset;
    file.remember = false;
    file.source = Opened.From;
    ++m_busy;
    // Offset and Digest belong together: the resumed digest covers exactly the bytes before
    // Offset, where total goes on counting.
    if (Opened.Offset > 0)
        m_lanes.Resume(Lane, Opened.Digest);
    else
        m_lanes.Start(Lane);
}

bool WorkerLanes::Run() {
    bool fed = false;
    // Asked before the lanes run, because running uses up the bytes that make a lane not hungry.
    for (int lane = 0; lane < m_count; ++lane)
        fed = fed || (m_files[lane].busy && !m_lanes.Hungry(lane));
    m_lanes.Run();
    return fed;
}

// Until a read delivers nothing or the bytes reach the size seen at the open.
void WorkerLanes::Feed(int Lane, const unsigned char* Bytes, int64_t Got) {
    LaneFile& file = m_files[Lane];
    const int64_t taken = BytesToDigest(file.status.st_size, file.total, Got);
    file.total += taken;
    m_counters.Digesting(taken);
    if (taken > 0)
        m_lanes.Feed(Lane, Bytes, static_cast<size_t>(taken));
    // At the full size only the stream is closed: the bytes just fed still have to be digested, so
    // Finish comes later. A read that brings nothing does both here. EndReading uses the stream,
    // so a lane whose stream is closed must not be fed again.
    if (taken == 0 || file.total == file.status.st_size)
        EndReading(file);
    if (taken == 0)
        Finish(Lane);
}

void WorkerLanes::EndReading(LaneFile& File) {
    // A file that ended short of the size seen at the open is never remembered. Untouched is asked
    // only when the lease proves nothing, and before the stream closes.
    File.remember = File.total == File.status.st_size &&
                    DigestMemory::SettledBefore(File.status, File.readStart) &&
                    (LeaseProvesUnchanged(File) || File.stream->Untouched());
    CloseStream(File);
}

// Every read checked the file's lease after it: where the kernel sees every write (a local file
// system; the file on the folder's own), an intact lease proves that nobody opened the file for
// writing since it was opened, and the state taken at the open still holds.
bool WorkerLanes::LeaseProvesUnchanged(const LaneFile& File) const {
    return m_leasesProve && File.stream->HasLease() && File.status.st_dev == m_folderDevice;
}

void WorkerLanes::Finish(int Lane) {
    LaneFile& file = m_files[Lane];
    WorkerDesk::Done done;
    done.index = file.index;
    done.digest = m_lanes.Finish(Lane);
    if (file.remember)
        m_read.push_back(DigestMemory::Of(file.status, done.digest));
    m_done.push_back(done);
    EndLane(Lane);
}

// Unlike a digest, which waits in m_done, a failure goes to the desk at once, as it stops further
// claims. The digest so far is dropped.
void WorkerLanes::Fail(int Lane, std::exception_ptr Error) {
    LaneFile& file = m_files[Lane];
    m_desk.Failed(file.index, std::move(Error));
    CloseStream(file);
    m_lanes.Finish(Lane);
    EndLane(Lane);
}

OpenedFile WorkerLanes::Suspend(int Lane) {
    LaneFile& file = m_files[Lane];
    OpenedFile opened;
    opened.Index = file.index;
    opened.Stream = std::move(file.stream);
    opened.Status = file.status;
    opened.OpenedAt = file.readStart;
    opened.Offset = file.total;
    // Taken before EndLane gives the lane's chunk back. The stream has moved out, so the file is
    // not counted as closed here.
    opened.Digest = m_lanes.Suspend(Lane);
    opened.From = file.source;
    EndLane(Lane);
    return opened;
}

void WorkerLanes::GiveBackFed(int Lane) {
    LaneFile& file = m_files[Lane];
    if (file.fed.Bytes)
        m_device.GiveBack(file.index, file.fed.Bytes);
    // Cleared so that a later call, such as the one from EndLane, cannot give the same chunk back
    // twice.
    file.fed = {};
}

void WorkerLanes::CloseStream(LaneFile& File) {
    // Fail may come after EndReading has closed the stream; the file is still counted as closed
    // once.
    if (!File.stream)
        return;
    File.stream.reset();
    m_counters.FileClosed();
}

void WorkerLanes::EndLane(int Lane) {
    GiveBackFed(Lane);
    m_files[Lane].busy = false;
    --m_busy;
}
