#include "LaneWorker.h"

#include "FileStream.h"
#include "ScanWork.h"
#include "md5_lanes.h"

#include <fcntl.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Large enough that reads cost little beside the digest, small enough that every lane of every
// worker together holds a few MiB.
constexpr int64_t kReadSize = 256 * 1024;

struct LaneFile {
    bool busy = false;
    size_t index = 0;
    std::unique_ptr<TFileStream> stream; // open until the file has been read to its end
    int64_t size = 0;
    int64_t total = 0;
};

class LaneWorker {
public:
    LaneWorker(ScanWork& Work, const ScanPlan& Plan, int FolderFd, const std::string& Folder)
        : m_work(Work), m_oneFileAtATime(Plan.OneFileAtATime), m_lanes(Plan.Kind),
          m_files(m_lanes.Count()),
          m_buffers(new unsigned char[static_cast<size_t>(kReadSize) * m_lanes.Count()]),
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
        for (int lane = 0; lane < m_lanes.Count(); ++lane) {
            if (m_files[lane].busy)
                continue;
            if (m_oneFileAtATime && m_reading > 0)
                return true;
            size_t index = 0;
            std::string name;
            const ScanWork::ClaimResult claim = m_work.Claim(m_busyLanes == 0, index, name);
            if (claim == ScanWork::ClaimResult::End)
                return false;
            if (claim == ScanWork::ClaimResult::NoneNow)
                return true;
            Open(lane, index, name);
        }
        return true;
    }

    void Open(int Lane, size_t Index, const std::string& Name) {
        LaneFile& file = m_files[Lane];
        try {
            const std::string path = m_folder + "/" + Name;
            file.stream = m_folderFd == AT_FDCWD
                              ? std::make_unique<TFileStream>(path, fmOpenRead)
                              : std::make_unique<TFileStream>(m_folderFd, Name, path);
        } catch (...) {
            m_work.Failed(Index, std::current_exception());
            return;
        }
        m_work.FileOpened();
        file.busy = true;
        file.index = Index;
        file.size = file.stream->StatusAtOpen().st_size;
        file.total = 0;
        ++m_busyLanes;
        ++m_reading;
        m_lanes.Start(Lane);
        ReadMore(Lane);
    }

    // Reads the lane's next block as a stream digest does: until a read delivers nothing or the
    // bytes read reach the size seen at the open. A file read whole in one read ends there.
    void ReadMore(int Lane) {
        LaneFile& file = m_files[Lane];
        unsigned char* buffer = m_buffers.get() + static_cast<size_t>(kReadSize) * Lane;
        int64_t got = 0;
        try {
            got = file.stream->ReadDirect(buffer, kReadSize);
        } catch (...) {
            m_work.Failed(file.index, std::current_exception());
            CloseStream(file);
            m_lanes.Finish(Lane);
            EndLane(file);
            return;
        }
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
        for (int lane = 0; lane < m_lanes.Count(); ++lane) {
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
    TMD5Lanes m_lanes;
    std::vector<LaneFile> m_files;
    std::unique_ptr<unsigned char[]> m_buffers;
    const int m_folderFd;
    const std::string m_folder;
    int m_busyLanes = 0;
    int m_reading = 0; // lanes whose file is still open
};

} // namespace

void RunLaneWorker(ScanWork& Work, const ScanPlan& Plan, int FolderFd, const std::string& Folder) {
    LaneWorker(Work, Plan, FolderFd, Folder).Run();
}
