#include "core/scan/FolderScan.h"

#include "core/DigestMemory.h"
#include "core/recovery/LeftoverRecovery.h"
#include "core/scan/ReadPolicy.h"
#include "core/scan/ScanObserver.h"
#include "core/scan/ScanPipeline.h"
#include "platform/FolderPath.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>

namespace {

// How often the observer hears how far the scan has come while files are read.
constexpr std::chrono::milliseconds kProgressInterval(50);

class FolderDescriptor {
public:
    explicit FolderDescriptor(const std::string& Path)
        : m_fd(open(FolderOrRoot(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          m_error(m_fd < 0 ? SystemError::Last() : SystemError{}) {}
    ~FolderDescriptor() {
        if (m_fd >= 0)
            close(m_fd);
    }
    FolderDescriptor(const FolderDescriptor&) = delete;
    FolderDescriptor& operator=(const FolderDescriptor&) = delete;
    int Fd() const { return m_fd; }
    SystemError Error() const { return m_error; }

private:
    int m_fd;
    SystemError m_error;
};

// A scan of a million files makes and frees blocks of tens of MB (a result's digests, the
// groups, the run's memory growing). By default the C library serves every block smaller than
// the largest one freed so far from its heap, which keeps what is freed: the peak would grow by
// what each block was before it grew. A fixed threshold sends large blocks to the system, and
// back when freed.
void ReturnLargeBlocksWhenFreed() {
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
}

} // namespace

FolderScan::FolderScan(FolderLister& Lister, StorageProbe& Storage, DigestMemory& Memory)
    : m_lister(Lister), m_storage(Storage), m_memory(Memory) {}

FolderScan::FolderScan(FolderLister& Lister, StorageProbe& Storage)
    : m_lister(Lister), m_storage(Storage), m_ownMemory(std::make_unique<DigestMemory>()),
      m_memory(*m_ownMemory) {}

FolderScan::~FolderScan() = default;

ScanResult FolderScan::Run(const std::string& Folder, ScanObserver& Observer) {
    ReturnLargeBlocksWhenFreed();
    ScanResult result;
    result.Folder = Folder;
    const FolderDescriptor folder(Folder);
    if (folder.Fd() < 0) {
        result.Identity = {folder.Error(), {}};
        return result;
    }
    result.Identity = IdentityOf(folder.Fd());
    try {
        // A file an interrupted removal set aside is not listed until it is back.
        result.Recovered = RecoverLeftovers(folder.Fd());
        ScanPipeline pipeline(m_lister, folder.Fd(), Folder, PlanScan(folder.Fd(), m_storage),
                              m_memory);
        auto lastTold = std::chrono::steady_clock::now() - kProgressInterval;
        const auto tellProgress = [&] {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastTold < kProgressInterval)
                return;
            lastTold = now;
            Observer.Progressed(pipeline.Counts());
        };
        std::string name;
        while (pipeline.NextName(name)) {
            result.Names.Append(name);
            Observer.Reading(result.Names.size() - 1, result.Names);
            result.Digests.push_back(pipeline.DigestOfCurrent(tellProgress));
            tellProgress();
        }
        if (!result.Names.empty())
            Observer.Progressed(pipeline.Counts());
        result.Reading = pipeline.Reading();
    } catch (...) {
        result.Failure = std::current_exception();
        return result;
    }
    result.Groups = DigestGroups(result.Digests);
    return result;
}
