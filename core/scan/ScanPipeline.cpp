#include "core/scan/ScanPipeline.h"

#include "core/scan/FolderLister.h"
#include "core/scan/LaneWorker.h"
#include "core/scan/ReadPolicy.h"
#include "core/scan/ThreadStart.h"
#include "core/scan/ThreadsRefusedError.h"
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
    : m_plan(Plan), m_folder(Folder), m_work(kMostAhead), m_listing(m_work, m_counters),
      m_desk(m_work, m_counters), m_results(m_work),
      m_device(Plan.FewestReaders, Plan.MostReaders, Plan.StartWithFewest, Plan.Workers,
               [this](std::exception_ptr Error) { m_work.Broken(std::move(Error)); }),
      m_laneBuffers(new unsigned char[static_cast<size_t>(kLaneReadSize) * Plan.Workers *
                                      Plan.LanesPerWorker]) {
    const bool listing = Start([this, &Lister, FolderFd, Folder] {
        const SystemError failed = Lister.List(FolderFd, [this](const std::string& Name) {
            m_listing.Listed(Name);
            return !m_listing.Stopping();
        });
        m_listing.Ended(failed.Failed()
                            ? std::make_exception_ptr(FolderListError(FolderOrRoot(Folder), failed))
                            : nullptr);
    });
    // The workers the system lets start share the work; the rest of the plan's are not missed.
    int workers = 0;
    while (listing && workers < Plan.Workers) {
        WorkerContext context;
        context.Desk = &m_desk;
        context.Counters = &m_counters;
        context.Device = &m_device;
        context.Inbox = &m_device.InboxOf(workers);
        context.Memory = &Memory;
        context.Plan = &m_plan;
        context.FolderFd = FolderFd;
        context.Folder = &m_folder;
        context.Buffers = m_laneBuffers.get() +
                          static_cast<size_t>(kLaneReadSize) * Plan.LanesPerWorker * workers;
        if (!Start([context] { RunLaneWorker(context); }))
            break;
        ++workers;
    }
    if (workers == 0) {
        StopThreads();
        throw ThreadsRefusedError();
    }
}

ScanPipeline::~ScanPipeline() {
    StopThreads();
}

bool ScanPipeline::Start(const std::function<void()>& Body) {
    return StartThread(m_threads, [this, Body] { GuardedThread(m_work, Body); });
}

void ScanPipeline::StopThreads() {
    m_device.Stop();
    if (m_threads.empty())
        return;
    m_work.StopAndWaitForThreads(static_cast<int>(m_threads.size()));
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

ScanReading ScanPipeline::Finish() {
    StopThreads();
    ScanReading reading;
    reading.FromPageCache = m_counters.BytesFromPageCache();
    reading.FromDevice = m_device.BytesRead() + m_counters.BytesAwaited();
    reading.Remembered = m_counters.RememberedCount();
    reading.DeviceReaders = m_device.Readers();
    reading.ReaderChanges = m_device.ReaderChanges();
    return reading;
}
