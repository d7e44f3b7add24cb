#include "core/scan/FolderScan.h"

#include "core/DigestMemory.h"
#include "core/recovery/LeftoverRecovery.h"
#include "core/scan/ReadPolicy.h"
#include "core/scan/ScanObserver.h"
#include "core/scan/ScanPipeline.h"
#include "platform/FolderPath.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <malloc.h>

#include <chrono>
#include <functional>
#include <mutex>

namespace {

// How often the observer hears how far the scan has come while files are read.
constexpr std::chrono::milliseconds kProgressInterval(50);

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
    const UniqueFd folder(open(FolderOrRoot(Folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) {
        result.Identity = {SystemError::Last(), {}};
        return result;
    }
    result.Identity = IdentityOf(folder.Get());
    try {
        // A file an interrupted removal set aside is not listed until it is back.
        result.Recovered = RecoverLeftovers(folder.Get());
        ScanPipeline pipeline(m_lister, folder.Get(), Folder, PlanScan(folder.Get(), m_storage),
                              m_memory);
        auto lastTold = std::chrono::steady_clock::now() - kProgressInterval;
        const auto tellProgress = [&] {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastTold < kProgressInterval)
                return;
            lastTold = now;
            Observer.Progressed(pipeline.Counts());
        };
        const std::function<void()> whileWaiting = tellProgress; // made once, not per file
        std::string name;
        while (pipeline.NextName(name)) {
            result.Names.Append(name);
            Observer.Reading(result.Names.size() - 1, result.Names);
            result.Digests.push_back(pipeline.DigestOfCurrent(whileWaiting));
            tellProgress();
        }
        if (!result.Names.empty())
            Observer.Progressed(pipeline.Counts());
        result.Reading = pipeline.Finish();
    } catch (...) {
        result.Failure = std::current_exception();
        return result;
    }
    result.Groups = DigestGroups(result.Digests);
    return result;
}
