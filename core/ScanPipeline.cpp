#include "ScanPipeline.h"

#include "FolderListing.h"
#include "LaneWorker.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// How far the workers may run ahead of the thread that takes the results, in files. Each result
// waiting to be taken is a digest; files in flight are bounded by the lanes.
constexpr size_t kWindow = 4096;

// Runs Body, handing an unexpected failure to the taking thread; always counts the thread out.
void GuardedThread(ScanWork& Work, const std::function<void()>& Body) {
    try {
        Body();
    } catch (...) {
        Work.Broken(std::current_exception());
    }
    Work.ThreadEnded();
}

} // namespace

ScanPipeline::ScanPipeline(FolderListing& Listing, const std::string& Folder, const ScanPlan& Plan,
                           std::function<void()> KeepAlive)
    : m_work(kWindow, std::move(KeepAlive)) {
    // Names are opened in the folder itself, without walking its path again for every file.
    m_folderFd = open(Folder.empty() ? "/" : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int folderFd = m_folderFd >= 0 ? m_folderFd : AT_FDCWD;
    m_threads.emplace_back(
        [this, &Listing, Folder] { GuardedThread(m_work, [&] { List(Listing, Folder); }); });
    for (int worker = 0; worker < Plan.Workers; ++worker)
        m_threads.emplace_back([this, Plan, folderFd, Folder] {
            GuardedThread(m_work, [&] { RunLaneWorker(m_work, Plan, folderFd, Folder); });
        });
}

ScanPipeline::~ScanPipeline() {
    m_work.StopAndWaitForThreads(static_cast<int>(m_threads.size()));
    for (std::thread& thread : m_threads)
        thread.join();
    if (m_folderFd >= 0)
        close(m_folderFd);
}

void ScanPipeline::List(FolderListing& Listing, const std::string& Folder) {
    TSearchRec SR;
    const int first = Listing.FindFirst(Folder + "/*.*", faArchive, SR);
    m_work.ListingStarted(first);
    if (first == 0) {
        int result = 0;
        while (result == 0 && !m_work.Stopping()) {
            m_work.Listed(SR.Name);
            result = Listing.FindNext(SR);
        }
        Listing.FindClose(SR);
    }
    m_work.ListingEnded();
}
