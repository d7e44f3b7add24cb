#pragma once

#include "core/ScanResult.h"
#include "core/scan/DeviceReads.h"
#include "core/scan/ListingHandOver.h"
#include "core/scan/ResultsInOrder.h"
#include "core/scan/ScanCounters.h"
#include "core/scan/ScanPlan.h"
#include "core/scan/ScanWork.h"
#include "core/scan/WorkerDesk.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class DigestMemory;
class FolderLister;

// Lists a folder and digests its files on worker threads, ahead of the thread that takes each
// result in listing order; device readers read for the workers what the page cache does not
// hold of larger files (ReadPolicy.h). The thread that takes the results never digests anything
// itself.
class ScanPipeline {
public:
    // FolderFd: the folder, open; Folder: its path, for what errors call its files. Digests the
    // run's Memory holds are taken from it, and those read are kept there. Runs with the workers
    // the system lets it start; raises ThreadsRefusedError when it cannot start its listing and
    // one worker.
    ScanPipeline(FolderLister& Lister, int FolderFd, const std::string& Folder,
                 const ScanPlan& Plan, DigestMemory& Memory);
    // Stops the threads, dropping work in flight, and waits for them.
    ~ScanPipeline();
    ScanPipeline(const ScanPipeline&) = delete;
    ScanPipeline& operator=(const ScanPipeline&) = delete;

    // The name of the next entry in listing order; false once the listing has ended.
    bool NextName(std::string& Name) { return m_results.NextName(Name); }
    // The digest of the entry that NextName gave last; raises what its file met. Calls
    // WhileWaiting now and then until it comes.
    Md5Digest DigestOfCurrent(const std::function<void()>& WhileWaiting = [] {}) {
        return m_results.DigestOfCurrent(WhileWaiting);
    }

    ScanCounts Counts() const { return m_counters.Counts(); }
    // Once NextName has said the listing ended: waits for the threads, whose work is then done,
    // and tells how the files were read.
    ScanReading Finish();

private:
    // Runs Body on a thread of its own; false when the system refuses one.
    bool Start(const std::function<void()>& Body);
    // Stops the threads, dropping work in flight, and waits for them.
    void StopThreads();

    const ScanPlan m_plan;
    const std::string m_folder;
    ScanCounters m_counters;
    // The state the threads share, and the door of each role.
    ScanWork m_work;
    ListingHandOver m_listing;
    WorkerDesk m_desk;
    ResultsInOrder m_results;
    DeviceReads m_device;
    // The workers' read buffers, in one block that goes once every thread has ended: a block
    // unmapped while threads of the process run costs each of their processors an interrupt.
    std::unique_ptr<unsigned char[]> m_laneBuffers;
    std::vector<std::thread> m_threads;
};
