#include "core/removal/RemovalPass.h"

#include "core/ScanResult.h"
#include "core/removal/AsideFolderTakenError.h"
#include "core/removal/DuplicateRemover.h"
#include "core/removal/LinkTargets.h"
#include "core/removal/RemovalFolder.h"
#include "core/removal/RemovalObserver.h"
#include "core/removal/StorageGoneError.h"

#include <stdexcept>
#include <vector>

RemovalPass::RemovalPass(const ScanResult& Scan, RemovalFolder& Folder)
    : m_scan(Scan), m_folder(Folder), m_order(Scan.Groups) {
    if (!Scan.Complete())
        throw std::logic_error("a removal pass needs a completed scan");
    // Nothing is removed in a folder that is not the one the scan listed.
    if (!Scan.Names.empty())
        Folder.RequireFolder(Scan.Identity);
}

void RemovalPass::Run(RemovalObserver& Observer) {
    if (m_folder.Fd() >= 0)
        m_recovered = RecoverLeftovers(m_folder.Fd(), m_folder.Rules());
    const LinkTargets links(m_folder.Fd(), m_scan.Names);
    DuplicateRemover remover(m_folder, links);
    // Entries this pass removed, found gone or left under another name are not tried again: a
    // new attempt could only find the name gone, or find a file that appeared since, which no
    // scan saw and which this pass must not remove. Skipping never removes more.
    std::vector<bool> gone(m_scan.Names.size());
    // Between two attempts a stop asked for ends the walk: the attempt before ended whole.
    m_order.ForEach([&](int64_t Index, const RemovalOrder::Attempt& Attempt) {
        if (m_stopRequested.load(std::memory_order_relaxed))
            return false;
        if (gone[Attempt.Copy]) {
            Observer.Skipped(Index);
            return true;
        }
        const RemovalOutcome outcome =
            remover.Attempt(m_scan.Names[Attempt.Copy], m_scan.Names[Attempt.Kept]);
        // A copy kept under another name left its own to whatever comes next: not this pass's.
        gone[Attempt.Copy] = outcome.LeftItsName();
        Observer.Attempted(Index, Attempt, outcome);
        if (outcome.Result == RemovalResult::AsideFolderTaken)
            throw AsideFolderTakenError(m_folder.Path(), m_folder.AsideFolderName());
        if (outcome.Result == RemovalResult::StorageGone)
            throw StorageGoneError(m_folder.Path(), outcome.Problem.System);
        return true;
    });
}
