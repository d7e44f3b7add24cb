#include "LaneWorker.h"

#include "FileDigest.h"
#include "FileErrors.h"
#include "Md5Lanes.h"
#include "ReadOnlyFile.h"
#include "ScanWork.h"

#include <cerrno>
#include <chrono>
#include <exception>
#include <thread>

#include <memory>
#include <string>
#include <vector>

namespace {

// Large enough that reads cost little beside the digest, small enough that every lane of every
// worker together holds a few tens of MiB at most.
constexpr int64_t kReadSize = 256 * 1024;
// Reading one file at a time, a lane takes a photo whole in one read, so that the next file is
// read while the lanes still digest the ones before; a larger file would hold the reading up
// until its lane has digested each block.
constexpr int64_t kOneFileReadSize = 8 * 1024 * 1024;

bool TooManyOpenFiles(const std::exception_ptr& Error) {
    try {
        std::rethrow_exception(Error);
    } catch (const FileError& error) {
        return error.ErrorCode() == EMFILE || error.ErrorCode() == ENFILE;
    } catch (...) {
        return false;
    }
}

struct LaneFile {
    bool busy = false;
    size_t index = 0;
    std::unique_ptr<ReadOnlyFile> stream; // open until the file has been read to its end
    int64_t size = 0;
    int64_t total = 0;
};

class LaneWorker {
public:
    LaneWorker(ScanWork& Work, const ScanPlan& Plan, int FolderFd, const std::string& Folder)
        : m_work(Work), m_oneFileAtATime(Plan.OneFileAtATime), m_lanes(Plan.Kind),
          m_laneCount(std::min(Plan.LanesPerWorker, m_lanes.Count())), m_files(m_laneCount),
          m_readSize(LaneReadSize(Plan)),
          m_buffers(new unsigned char[static_cast<size_t>(m_readSize) * m_laneCount]),
          m_folderFd(FolderFd), m_folder(Folder) {}

    void Run() {
        for (;;) {
            if (m_work.Stopping())
                return;
            if (!TakeFiles() && m_busyLanes == 0)
                return;
            if (m_busyLanes > 0)
                Digest();
        }
    }

private:
    // Claims files for idle lanes; false once no file will come any more.
    bool TakeFiles() {
        for (int lane = 0; lane < m_laneCount; ++lane) {
            if (m_files[lane].busy)
                continue;
            if (m_oneFileAtATime && m_reading > 0)
                return true;
            if (!m_waitingToOpen) {
                const ScanWork::ClaimResult claim =
                    m_work.Claim(m_busyLanes == 0, m_claimedIndex, m_claimedName);
                if (claim == ScanWork::ClaimResult::End)
                    return false;
                if (claim == ScanWork::ClaimResult::NoneNow)
                    return true;
            }
            if (!Open(lane))
                return true;
        }
        return true;
    }

    // Opens the claimed file in Lane; false when it must wait for a descriptor that one of the
    // scan's own files will free.
    bool Open(int Lane) {
        LaneFile& file = m_files[Lane];
        const std::string path = m_folder + "/" + m_claimedName;
        try {
            file.stream = std::make_unique<ReadOnlyFile>(m_folderFd, m_claimedName, path);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            m_waitingToOpen = TooManyOpenFiles(error) && m_work.OpenFiles() > 0;
            if (m_waitingToOpen) {
                if (m_busyLanes == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return false;
            }
            m_work.Failed(m_claimedIndex, error);
            return true;
        }
        m_waitingToOpen = false;
        m_work.FileOpened();
        file.busy = true;
        file.index = m_claimedIndex;
        file.size = file.stream->StatusAtOpen().st_size;
        file.total = 0;
        ++m_busyLanes;
        ++m_reading;
        m_lanes.Start(Lane);
        ReadMore(Lane);
        return true;
    }

    // Reads the lane's next block as a stream digest does: until a read delivers nothing or the
    // bytes read reach the size seen at the open. A file read whole in one read ends there.
    void ReadMore(int Lane) {
        LaneFile& file = m_files[Lane];
        unsigned char* buffer = m_buffers.get() + static_cast<size_t>(m_readSize) * Lane;
        int64_t got = 0;
        try {
            got = file.stream->ReadDirect(buffer, m_readSize);
        } catch (...) {
            m_work.Failed(file.index, std::current_exception());
            CloseStream(file);
            m_lanes.Finish(Lane);
            EndLane(file);
            return;
        }
        // A file that grew since the open (no lease) ends where a stream digest would stop.
        got = BytesInStreamDigest(file.size, file.total, got);
        file.total += got;
        if (got > 0)
            m_lanes.Feed(Lane, buffer, static_cast<size_t>(got));
        if (got == 0 || file.total == file.size)
            CloseStream(file);
        if (got == 0)
            FinishLane(Lane);
    }

    void Digest() {
        m_lanes.Run();
        for (int lane = 0; lane < m_laneCount; ++lane) {
            LaneFile& file = m_files[lane];
            if (!file.busy || !m_lanes.Hungry(lane))
                continue;
            if (file.stream)
                ReadMore(lane);
            else
                FinishLane(lane);
        }
    }

    void FinishLane(int Lane) {
        LaneFile& file = m_files[Lane];
        m_work.Digested(file.index, m_lanes.Finish(Lane));
        EndLane(file);
    }

    void CloseStream(LaneFile& File) {
        if (!File.stream)
            return;
        File.stream.reset();
        m_work.FileClosed();
        --m_reading;
    }

    void EndLane(LaneFile& File) {
        File.busy = false;
        --m_busyLanes;
    }

    ScanWork& m_work;
    const bool m_oneFileAtATime;
    Md5Lanes m_lanes;
    const int m_laneCount;
    std::vector<LaneFile> m_files;
    const int64_t m_readSize;
    // Its pages are touched only as reads fill them: lanes that hold small files cost little.
    std::unique_ptr<unsigned char[]> m_buffers;
    const int m_folderFd;
    const std::string m_folder;
    int m_busyLanes = 0;
    int m_reading = 0; // lanes whose file is still open
    // The file claimed last, still to open when the descriptors ran out.
    size_t m_claimedIndex = 0;
    std::string m_claimedName;
    bool m_waitingToOpen = false;
};

} // namespace

int64_t LaneReadSize(const ScanPlan& Plan) {
    return Plan.OneFileAtATime ? kOneFileReadSize : kReadSize;
}

void RunLaneWorker(ScanWork& Work, const ScanPlan& Plan, int FolderFd, const std::string& Folder) {
    LaneWorker(Work, Plan, FolderFd, Folder).Run();
}
