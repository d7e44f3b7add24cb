#pragma once

#include "core/recovery/LeftoverRecovery.h"
#include "core/removal/RemovalOrder.h"

#include <atomic>
#include <vector>

class RemovalFolder;
class RemovalObserver;
struct ScanResult;

// The removal: tries every surplus copy of a completed scan against the file its group keeps,
// in the order of RemovalOrder, and removes it only when safe (DuplicateRemover).
class RemovalPass {
public:
    // Raises FolderChangedError, before any attempt, unless Folder is the folder the scan listed
    // (a scan that listed nothing leaves nothing to check). Scan and Folder must outlive the
    // pass.
    RemovalPass(const ScanResult& Scan, RemovalFolder& Folder);

    const RemovalOrder& Order() const { return m_order; }
    // Runs on the calling thread: first puts back what interrupted removals left in the folder,
    // then tells Observer of every attempt, until a stop is asked for. Raises
    // AsideFolderTakenError, after telling the attempt that met it, when another machine took the
    // pass's subfolder, and StorageGoneError when the folder's storage went away.
    void Run(RemovalObserver& Observer);
    // What Run put back before its attempts.
    const std::vector<RecoveredFile>& Recovered() const { return m_recovered; }
    // Any thread: Run returns before its next attempt, so the attempt in hand ends whole (the
    // copy removed or put back) and nothing after it is tried.
    void RequestStop() { m_stopRequested.store(true, std::memory_order_relaxed); }

private:
    const ScanResult& m_scan;
    RemovalFolder& m_folder;
    RemovalOrder m_order;
    std::vector<RecoveredFile> m_recovered;
    std::atomic<bool> m_stopRequested{false};
};
