#include "core/scan/ScanPipeline.h"

#include "core/scan/FolderLister.h"
#include "core/scan/LaneWorker.h"
#include "core/scan/ReadPolicy.h"
#include "platform/FileErrors.h"
#include "platform/FolderPath.h"

#include <functional>

namespace {

// How far the workers may run ahead of the thread that takes the results, in files. Each result
// waiting to be taken is a digest; files in flight are bounded by the lanes.
constexpr size_t kMostAhead = 4096;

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

ScanPipeline::ScanPipeline(FolderLister& Lister, int FolderFd, const std::string& Folder,
                           const ScanPlan& Plan, DigestMemory& Memory)
    : m_work(kMostAhead),
      m_device(Plan.FewestReaders, Plan.MostReaders, Plan.StartWithFewest, Plan.Workers,
               [this](std::exception_ptr Error) { m_work.Broken(std::move(Error)); }),
      m_laneBuffers(new unsigned char[static_cast<size_t>(kLaneReadSize) * Plan.Workers *
                                      Plan.LanesPerWorker]) {
    m_threads.emplace_back([this, &Lister, FolderFd, Folder] {
        GuardedThread(m_work, [&] {
            const SystemError failed = Lister.List(FolderFd, [this](const std::string& Name) {
                m_work.Listed(Name);
                return !m_work.Stopping();
            });
            m_work.ListingEnded(failed.Failed() ? std::make_exception_ptr(
                                                      FolderListError(FolderOrRoot(Folder), failed))
                                                : nullptr);
        });
    });
    for (int worker = 0; worker < Plan.Workers; ++worker) {
        unsigned char* buffers =
            m_laneBuffers.get() + static_cast<size_t>(kLaneReadSize) * Plan.LanesPerWorker * worker;
        m_threads.emplace_back([this, worker, buffers, Plan, FolderFd, Folder, &Memory] {
            GuardedThread(m_work, [&] {
                RunLaneWorker({m_work, m_device, m_device.InboxOf(worker), Memory, Plan, FolderFd,
                               Folder, buffers});
            });
        });
    }
}

ScanPipeline::~ScanPipeline() {
    m_device.Stop();
    m_work.StopAndWaitForThreads(static_cast<int>(m_threads.size()));
    for (std::thread& thread : m_threads)
        thread.join();
}

ScanReading ScanPipeline::Reading() const {
    ScanReading reading;
    reading.FromPageCache = m_work.BytesFromPageCache();
    reading.FromDevice = m_device.BytesRead() + m_work.BytesAwaited();
    reading.Remembered = m_work.RememberedCount();
    reading.DeviceReaders = m_device.Readers();
    reading.ReaderChanges = m_device.ReaderChanges();
    return reading;
}
