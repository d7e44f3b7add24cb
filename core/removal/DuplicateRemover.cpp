/*
 * Takes a copy through comparison, setting aside, a last check and unlinking, each step ending the
 * attempt if it yields an outcome. Only a failed last check goes through PutBack, the copy being
 * already aside by then.
 */
#include "core/removal/DuplicateRemover.h"

#include "core/removal/RemovalAttempt.h"
#include "core/removal/RemovalFolder.h"
#include "platform/StorageRules.h"

namespace {

RemovalOutcome InFourSteps(RemovalAttempt& Attempt) {
    if (auto outcome = Attempt.Compare())
        return *outcome;
    if (auto outcome = Attempt.SetAside())
        return *outcome;
    if (auto reason = Attempt.CheckAside())
        return Attempt.PutBack(*reason);
    return Attempt.Unlink();
}

} // namespace

const LinkTargets& DuplicateRemover::NoLinks() {
    static const LinkTargets none;
    return none;
}

RemovalOutcome DuplicateRemover::Attempt(const std::string& Name, const std::string& KeptName) {
    RemovalAttempt attempt(m_folder, m_links, m_buffers, Name, KeptName);
    return AsTold(InFourSteps(attempt));
}

RemovalOutcome DuplicateRemover::AsTold(RemovalOutcome Outcome) const {
    const auto* left = std::get_if<LeftAside>(&Outcome.Fate);
    const bool mayBeGone =
        StorageWentAway(Outcome.Problem.System) || (left != nullptr && StorageWentAway(left->Why));
    if (Outcome.Result == RemovalResult::StorageGone || !mayBeGone)
        return Outcome;
    const SystemError folder = m_folder.Reachable();
    // One call's error is not enough: the folder itself must also fail as gone, or the outcome
    // stands.
    if (!StorageWentAway(folder))
        return Outcome;
    // Fate is kept, so a copy left aside is still told.
    Outcome.Result = RemovalResult::StorageGone;
    Outcome.Problem = folder;
    return Outcome;
}
