#pragma once

#include "core/DigestMemory.h"
#include "core/scan/DeviceReads.h"
#include "core/scan/OpenedFile.h"
#include "core/scan/ReadPolicy.h"
#include "core/scan/WorkerDesk.h"
#include "digest/Md5Lanes.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

class ReadOnlyFile;
class ScanCounters;

// A file in one of a worker's lanes.
struct LaneFile {
    bool busy = false;
    size_t index = 0;
    std::shared_ptr<ReadOnlyFile> stream; // open until the file has been read to its end
    struct stat status {};                // at the open
    timespec readStart{};
    int64_t total = 0; // bytes fed to the digest
    // Read whole, untouched meanwhile, and settled long enough before the read.
    bool remember = false;
    // Where its next bytes come from: LaneReads alone decides, as ReadPolicy.h says.
    Source source = Source::CachedPart;
    std::deque<DeviceChunk> chunks; // come from the device, not fed yet
    DeviceChunk fed;                // the chunk the lane digests now, if any
};

// The files one worker digests side by side, one a lane, and the digests it has yet to give
// back. Bytes come in through Feed; a file ends when a read brings nothing or its bytes reach
// the size seen at the open.
class WorkerLanes {
public:
    WorkerLanes(const ScanPlan& Plan, int FolderFd, WorkerDesk& Desk, ScanCounters& Counters,
                DeviceReads& Device);

    int Count() const { return m_count; }
    int Busy() const { return m_busy; }
    LaneFile& File(int Lane) { return m_files[Lane]; }
    const LaneFile& File(int Lane) const { return m_files[Lane]; }
    bool HoldsLongFile() const;

    // The opened file goes into the idle Lane: from its first byte, or from where the worker
    // that handed it on left it.
    void Start(int Lane, OpenedFile Opened);
    // Runs the lanes' digests over what they were fed; true when any had bytes to digest.
    bool Run();
    // Used every byte fed so far (or idle).
    bool Hungry(int Lane) const { return m_lanes.Hungry(Lane); }
    // Hands Got bytes read at the lane's total to its digest, as much of them as it covers.
    void Feed(int Lane, const unsigned char* Bytes, int64_t Got);
    // The lane's file has been read to its end: its digest goes with those done.
    void Finish(int Lane);
    // The lane's file met Error: told to the desk at once, and the lane is idle.
    void Fail(int Lane, std::exception_ptr Error);
    // Takes the lane's file out, read in part, with its digest so far, for another worker.
    OpenedFile Suspend(int Lane);
    // The chunk the lane digested goes back to the device readers.
    void GiveBackFed(int Lane);

    // Digests done, not handed over yet: they go with the next claim, or before any wait.
    std::vector<WorkerDesk::Done>& Done() { return m_done; }
    // Digests of files read whole and unchanged, not handed to the run's memory yet.
    std::vector<DigestMemory::Read>& Read() { return m_read; }

private:
    // The file has been read to its end; whether its digest may be remembered is told while it
    // is still open.
    void EndReading(LaneFile& File);
    bool LeaseProvesUnchanged(const LaneFile& File) const;
    void CloseStream(LaneFile& File);
    void EndLane(int Lane);

    WorkerDesk& m_desk;
    ScanCounters& m_counters;
    DeviceReads& m_device;
    Md5Lanes m_lanes;
    const int m_count;
    std::vector<LaneFile> m_files;
    int m_busy = 0;
    const bool m_leasesProve;
    const dev_t m_folderDevice;
    std::vector<WorkerDesk::Done> m_done;
    std::vector<DigestMemory::Read> m_read;
};
