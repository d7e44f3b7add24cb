#include "core/scan/LaneWorker.h"

#include "core/DigestMemory.h"
#include "core/scan/DeviceReads.h"
#include "core/scan/FileDigest.h"
#include "core/scan/ReadPolicy.h"
#include "core/scan/ScanCounters.h"
#include "core/scan/ScanWork.h"
#include "digest/Md5Lanes.h"
#include "platform/FileErrors.h"
#include "platform/FileSystems.h"
#include "platform/ReadOnlyFile.h"

#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// How long a worker whose every lane waits for the device sleeps before it looks again for new
// files and for the end of the scan; a chunk that comes wakes it at once.
constexpr std::chrono::milliseconds kChunkWait(10);
// Digests read are handed to the run's memory in batches: few turns at its lock, and little
// held meanwhile.
constexpr size_t kRememberBatch = 1024;

dev_t DeviceOf(int Fd) {
    struct stat status {};
    return fstat(Fd, &status) == 0 ? status.st_dev : 0;
}

bool TooManyOpenFiles(const std::exception_ptr& Error) {
    try {
        std::rethrow_exception(Error);
    } catch (const FileError& error) {
        const int code = error.Problem().System.Errno;
        return code == EMFILE || code == ENFILE;
    } catch (...) {
        return false;
    }
}

struct LaneFile {
    bool busy = false;
    size_t index = 0;
    std::shared_ptr<ReadOnlyFile> stream; // open until the file has been read to its end
    struct stat status {};                // at the open
    timespec readStart{};
    Source source = Source::CachedPart;
    int64_t total = 0;
    // Read whole, untouched meanwhile, and settled long enough before the read.
    bool remember = false;
    std::deque<DeviceChunk> chunks; // come from the device, not fed yet
    DeviceChunk fed;                // the chunk the lane digests now, if any
};

class LaneWorker {
public:
    explicit LaneWorker(const WorkerContext& Context)
        : m_context(Context), m_work(*Context.Work), m_counters(*Context.Counters),
          m_lanes(Context.Plan->Kind),
          m_laneCount(std::min(Context.Plan->LanesPerWorker, m_lanes.Count())),
          m_files(m_laneCount), m_mayRecall(!Context.Memory->Empty()),
          m_leasesProve(IsLocalFileSystemOf(Context.FolderFd)),
          m_folderDevice(DeviceOf(Context.FolderFd)) {}

    ~LaneWorker() { m_context.Memory->Remember(m_read); }

    void Run() {
        for (;;) {
            if (m_work.Stopping())
                return;
            TakeChunks(std::chrono::milliseconds(0));
            if (!TakeFiles() && m_busyLanes == 0) {
                m_work.HandOver(m_done);
                return;
            }
            if (m_busyLanes > 0 && !Digest()) {
                m_work.HandOver(m_done);
                if (!AwaitAsked())
                    TakeChunks(kChunkWait);
            }
        }
    }

private:
    // Claims files for idle lanes, as many at once as lanes are idle, handing over the digests
    // done in the same turn at the lock; false once no file will come any more.
    bool TakeFiles() {
        if (m_read.size() >= kRememberBatch) {
            // With no file in the lanes: the memory's lock may be held a while (its table grows),
            // and a file held in a lane meanwhile would hold back every result after it.
            if (m_busyLanes > 0)
                return true;
            m_work.HandOver(m_done);
            m_context.Memory->Remember(m_read);
            m_read.clear();
        }
        for (int lane = 0; lane < m_laneCount; ++lane) {
            while (!m_files[lane].busy) {
                if (m_claimed.empty()) {
                    if (!WorthClaiming())
                        return true;
                    const bool holdsLong = HoldsLongFile();
                    const size_t most =
                        holdsLong ? 1 : static_cast<size_t>(m_laneCount - m_busyLanes);
                    const ScanWork::ClaimResult claim =
                        m_work.Claim(m_busyLanes == 0, most, holdsLong, m_done, m_claimed);
                    if (claim == ScanWork::ClaimResult::End)
                        return false;
                    if (claim == ScanWork::ClaimResult::NoneNow)
                        return true;
                }
                if (!Open(lane))
                    return true;
            }
        }
        return true;
    }

    // Whether the idle lanes claim files now. A long file digests alone in its worker, on one
    // processor of its own: its worker claims one file at a time, only to look at its size, and
    // hands it on, up to a lane's worth waiting (that way a longer file found later starts at
    // once: see TakeLonger). A lane whose file has been read
    // whole from memory ends within a few runs of the lanes: while one does, the idle lanes wait
    // until they are half of them, so that a worker of small files claims several at each turn at
    // the lock, not one. A worker with a file from the device claims at once: the device must not
    // wait for the next file to be queued.
    bool WorthClaiming() const {
        if (HoldsLongFile())
            return m_work.HandedOnCount() < static_cast<size_t>(m_laneCount);
        if (2 * m_busyLanes <= m_laneCount)
            return true;
        bool ending = false;
        for (const LaneFile& file : m_files) {
            if (!file.busy)
                continue;
            if (file.source == Source::Device || file.source == Source::Asked)
                return m_busyLanes < m_laneCount;
            ending = ending || !file.stream;
        }
        return !ending && m_busyLanes < m_laneCount;
    }

    // Opens the claimed file; its digest comes from the run's memory, or the file goes into
    // Lane, or to another worker when this one holds a long file. False,
    // the claim kept, when it must wait for a descriptor that one of the scan's own files will
    // free.
    bool Open(int Lane) {
        ScanWork::Entry& claim = m_claimed.front();
        if (!claim.opened.Stream && !OpenClaimed(claim))
            return false;
        OpenedFile opened = std::move(claim.opened);
        m_claimed.pop_front();
        if (!opened.Stream)
            return true; // failed, or remembered
        if (HoldsLongFile()) {
            m_work.HandOn(std::move(opened));
            return true;
        }
        LaneFile& file = m_files[Lane];
        file.busy = true;
        file.index = opened.Index;
        file.stream = std::move(opened.Stream);
        file.status = opened.Status;
        file.readStart = opened.OpenedAt;
        file.total = opened.Offset;
        file.remember = false;
        ++m_busyLanes;
        if (opened.Offset > 0) {
            m_lanes.Resume(Lane, opened.Digest);
            file.source = opened.CachedPart ? Source::CachedPart : Source::Cached;
            return true;
        }
        m_lanes.Start(Lane);
        file.source = FirstSource(*m_context.Plan, m_cannotTellByReading, file.stream->Handle(),
                                  file.status.st_size);
        if (file.source == Source::Device)
            SendToDevice(Lane);
        else
            ReadMore(Lane);
        return true;
    }

    // Opens the file Claim names into its opened file, unless it failed or the run's memory
    // holds its digest; false when it must wait for a descriptor.
    bool OpenClaimed(ScanWork::Entry& Claim) {
        std::shared_ptr<ReadOnlyFile> stream;
        try {
            stream = std::make_shared<ReadOnlyFile>(m_context.FolderFd, Claim.name,
                                                    *m_context.Folder + "/" + Claim.name);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (TooManyOpenFiles(error) && m_counters.OpenFiles() > 0) {
                m_work.HandOver(m_done);
                if (m_busyLanes == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return false;
            }
            m_work.Failed(Claim.index, error);
            return true;
        }
        const struct stat& status = stream->StatusAtOpen();
        m_counters.Sized(status.st_size);
        if (const std::optional<Md5Digest> digest =
                m_mayRecall ? m_context.Memory->Recall(status) : std::nullopt) {
            m_counters.Remembered();
            m_counters.Digesting(status.st_size);
            m_done.push_back({Claim.index, *digest});
            return true;
        }
        m_counters.FileOpened();
        Claim.opened.Index = Claim.index;
        Claim.opened.Status = status;
        Claim.opened.Stream = std::move(stream);
        clock_gettime(CLOCK_REALTIME, &Claim.opened.OpenedAt);
        return true;
    }

    static bool IsLong(const struct stat& Status) { return Status.st_size >= kLongFile; }

    bool HoldsLongFile() const {
        for (const LaneFile& file : m_files)
            if (file.busy && IsLong(file.status))
                return true;
        return false;
    }

    unsigned char* LaneBuffer(int Lane) {
        return m_context.Buffers + static_cast<size_t>(kLaneReadSize) * Lane;
    }

    // Reads the lane's next block from the page cache; false when the device has not yet
    // brought the bytes it was asked for. Wait: a plain read that waits for them.
    bool ReadMore(int Lane, bool Wait = false) {
        LaneFile& file = m_files[Lane];
        unsigned char* buffer = LaneBuffer(Lane);
        using Found = ReadOnlyFile::CacheRead::Found;
        ReadOnlyFile::CacheRead got;
        try {
            if (file.source == Source::Cached || Wait)
                got.Bytes = file.stream->ReadDirect(buffer, kLaneReadSize);
            else
                got = file.stream->ReadDirectFromPageCache(buffer, kLaneReadSize);
        } catch (...) {
            FailLane(Lane, std::current_exception());
            return true;
        }
        if (got.What == Found::CannotTell) {
            m_cannotTellByReading = true;
            file.source = AfterRefusedRead(file.stream->Handle(), file.total, file.status.st_size);
            if (file.source == Source::Cached)
                return ReadMore(Lane);
            SendToDevice(Lane);
            return true;
        }
        if (got.What == Found::NotCached) {
            if (file.source == Source::Asked)
                return false;
            file.source = AfterMissingBytes(file.status.st_size);
            if (file.source == Source::Asked)
                return false;
            SendToDevice(Lane);
            return true;
        }
        if (file.source == Source::Asked)
            m_counters.AwaitedFromDevice(got.Bytes);
        else
            m_counters.ReadFromPageCache(got.Bytes);
        Feed(Lane, buffer, got.Bytes);
        return true;
    }

    // Waits for the bytes of the first file in listing order whose bytes the device was asked
    // for; false when there is none.
    bool AwaitAsked() {
        int first = -1;
        for (int lane = 0; lane < m_laneCount; ++lane) {
            const LaneFile& file = m_files[lane];
            if (file.busy && file.source == Source::Asked && m_lanes.Hungry(lane) &&
                (first < 0 || file.index < m_files[first].index))
                first = lane;
        }
        return first >= 0 && ReadMore(first, true);
    }

    // Where no device reader could start, the worker reads the file itself, plainly.
    void SendToDevice(int Lane) {
        LaneFile& file = m_files[Lane];
        DeviceFile queued;
        queued.Index = file.index;
        queued.Stream = file.stream;
        queued.Offset = file.total;
        queued.Size = file.status.st_size;
        queued.Inbox = m_context.Inbox;
        queued.Lane = Lane;
        file.source = m_context.Device->Queue(std::move(queued)) ? Source::Device : Source::Cached;
    }

    void TakeChunks(std::chrono::milliseconds Wait) {
        m_arrived.clear();
        m_context.Inbox->Take(m_arrived, Wait);
        for (DeviceChunk& chunk : m_arrived)
            m_files[chunk.Lane].chunks.push_back(std::move(chunk));
    }

    // Feeds the lane its next chunk from the device; false while none has come.
    bool FeedFromDevice(int Lane) {
        LaneFile& file = m_files[Lane];
        GiveBackFed(file);
        if (file.chunks.empty())
            return false;
        DeviceChunk chunk = std::move(file.chunks.front());
        file.chunks.pop_front();
        if (chunk.Error) {
            m_context.Device->GiveBack(file.index, chunk.Bytes);
            FailLane(Lane, chunk.Error);
            return true;
        }
        file.fed = chunk;
        Feed(Lane, chunk.Bytes, chunk.Length);
        return true;
    }

    // Hands Got bytes read at the lane's total to its digest, as much of them as it covers:
    // until a read delivers nothing or the bytes reach the size seen at the open.
    void Feed(int Lane, const unsigned char* Bytes, int64_t Got) {
        LaneFile& file = m_files[Lane];
        const int64_t taken = BytesToDigest(file.status.st_size, file.total, Got);
        file.total += taken;
        m_counters.Digesting(taken);
        if (taken > 0)
            m_lanes.Feed(Lane, Bytes, static_cast<size_t>(taken));
        if (taken == 0 || file.total == file.status.st_size)
            EndReading(file);
        if (taken == 0)
            FinishLane(Lane);
    }

    // The file has been read to its end; whether its digest may be remembered is told while it
    // is still open.
    void EndReading(LaneFile& File) {
        File.remember = File.total == File.status.st_size &&
                        DigestMemory::SettledBefore(File.status, File.readStart) &&
                        (LeaseProvesUnchanged(File) || File.stream->Untouched());
        CloseStream(File);
    }

    // Every read checked the file's lease after it: where the kernel sees every write (a local
    // file system; the file on the folder's own), an intact lease proves that nobody opened the
    // file for writing since it was opened, and the state taken at the open still holds.
    bool LeaseProvesUnchanged(const LaneFile& File) const {
        return m_leasesProve && File.stream->HasLease() && File.status.st_dev == m_folderDevice;
    }

    // Runs the lanes; false when nothing could be done because every busy lane waits for the
    // device.
    bool Digest() {
        bool progressed = false;
        for (int lane = 0; lane < m_laneCount; ++lane)
            progressed = progressed || (m_files[lane].busy && !m_lanes.Hungry(lane));
        m_lanes.Run();
        for (int lane = 0; lane < m_laneCount; ++lane) {
            LaneFile& file = m_files[lane];
            if (!file.busy || !m_lanes.Hungry(lane))
                continue;
            if (!file.stream) {
                FinishLane(lane);
                progressed = true;
            } else if (TakeLonger(lane)) {
                progressed = true;
            } else if (file.source == Source::Device) {
                progressed = FeedFromDevice(lane) || progressed;
            } else {
                progressed = ReadMore(lane) || progressed;
            }
        }
        return progressed;
    }

    // A long file with fewer bytes left than one handed on by a margin goes back, with its
    // digest so far, for the longer one: the longest left always go on, so that the scan ends
    // with the largest file's digest, not after it. Files from the device stay where their
    // chunks come.
    bool TakeLonger(int Lane) {
        LaneFile& file = m_files[Lane];
        const int64_t left = file.status.st_size - file.total;
        if (!IsLong(file.status) || file.source == Source::Device || file.source == Source::Asked ||
            m_work.MostLeftHandedOn() <= left + kLongFile)
            return false;
        OpenedFile opened;
        opened.Index = file.index;
        opened.Stream = std::move(file.stream);
        opened.Status = file.status;
        opened.OpenedAt = file.readStart;
        opened.Offset = file.total;
        opened.Digest = m_lanes.Suspend(Lane);
        opened.CachedPart = file.source == Source::CachedPart;
        EndLane(file);
        m_work.HandOn(std::move(opened));
        return true;
    }

    void FinishLane(int Lane) {
        LaneFile& file = m_files[Lane];
        const Md5Digest digest = m_lanes.Finish(Lane);
        if (file.remember)
            m_read.push_back(DigestMemory::Of(file.status, digest));
        m_done.push_back({file.index, digest});
        EndLane(file);
    }

    void FailLane(int Lane, std::exception_ptr Error) {
        LaneFile& file = m_files[Lane];
        m_work.Failed(file.index, std::move(Error));
        CloseStream(file);
        m_lanes.Finish(Lane);
        EndLane(file);
    }

    void GiveBackFed(LaneFile& File) {
        if (File.fed.Bytes)
            m_context.Device->GiveBack(File.index, File.fed.Bytes);
        File.fed = {};
    }

    void CloseStream(LaneFile& File) {
        if (!File.stream)
            return;
        File.stream.reset();
        m_counters.FileClosed();
    }

    void EndLane(LaneFile& File) {
        GiveBackFed(File);
        File.busy = false;
        --m_busyLanes;
    }

    const WorkerContext m_context;
    ScanWork& m_work;
    ScanCounters& m_counters;
    Md5Lanes m_lanes;
    const int m_laneCount;
    std::vector<LaneFile> m_files;
    int m_busyLanes = 0;
    // The file system refuses reads of only what the page cache holds.
    bool m_cannotTellByReading = false;
    std::vector<DeviceChunk> m_arrived;
    // Claimed and not opened yet, in listing order: claimed together, or the descriptors ran
    // out.
    std::deque<ScanWork::Entry> m_claimed;
    // Digested and not handed over yet: they go with the next claim, or before any wait.
    std::vector<ScanWork::Done> m_done;
    const bool m_mayRecall;
    const bool m_leasesProve;
    const dev_t m_folderDevice;
    // Handed to the run's memory in batches.
    std::vector<DigestMemory::Read> m_read;
};

} // namespace

void RunLaneWorker(const WorkerContext& Context) {
    LaneWorker(Context).Run();
}
