#include "Unit1.h"

#include "BusyCursor.h"
#include "DuplicateRemover.h"
#include "RemovalFolder.h"
#include "RemovalLog.h"
#include "ScanState.h"
#include "ShownEntries.h"
#include "UserDialogs.h"
#include "UserTexts.h"

#include <QPushButton>

#include <cstdint>
#include <vector>

namespace {

// Each entry is tried against every later member of its group.
int64_t CountAttempts(const ShownEntries& Entries) {
    int64_t attempts = 0;
    for (int i = 0; i < Entries.Count(); ++i)
        attempts += static_cast<int64_t>(Entries.GroupOf(i).size()) - 1;
    return attempts;
}

} // namespace

void TForm1::Button2Click() {
    RunCommand([this] {
        if (dir.empty()) {
            m_services.Dialogs->ShowInformation(this, NoFolderChosenText());
            return;
        }
        const std::unique_ptr<RemovalFolder> folder = m_services.OpenRemovalFolder(dir);
        // Nothing is removed in a folder that is not the one the scan listed.
        if (DirList->Count() > 0)
            folder->RequireFolder(dirIdentity);
        Button2->setEnabled(false);
        m_log->Clear();

        {
            const BusyCursor busy;
            const TaskbarProgressScope progressShown(*m_services.Progress);
            DuplicateRemover remover(*folder, m_helper);
            const std::shared_ptr<const ShownEntries> entries = ShowEntries();
            const auto log = std::make_shared<RemovalLog>(entries);
            m_log->Show(log);
            const int count = entries->Count();
            // Entries this pass removed or found gone. They are not tried again: a new attempt
            // could only find the name gone, or find a file that appeared since, which no scan
            // saw and which this pass must not remove. Skipping never removes more.
            std::vector<bool> gone(count);
            const int64_t attempts = CountAttempts(*entries);
            int64_t attemptsDone = 0;
            // For each entry, every later member of its group: a group of m entries gives
            // m x (m - 1) attempts, of which the first on each surplus copy removes it.
            for (int i = 0; i < count; ++i) {
                const std::vector<int>& group = entries->GroupOf(i);
                const std::string& keptName = (*DirList)[group.front()];
                for (size_t member = 1; member < group.size(); ++member) {
                    const int entry = group[member];
                    log->AddAttempt();
                    if (!gone[entry]) {
                        const std::string& name = (*DirList)[entry];
                        const RemovalOutcome outcome = remover.Attempt(name, keptName);
                        gone[entry] = outcome.Result == RemovalResult::Removed ||
                                      outcome.Result == RemovalResult::AlreadyGone;
                        const QString line = RemovalOutcomeLine(outcome, name, keptName);
                        if (!line.isEmpty())
                            log->AddOutcome(line);
                    }
                    m_services.Progress->Show(static_cast<double>(++attemptsDone) / attempts);
                    m_pump->ProcessMessages();
                }
            }
        }
        m_log->Flush();
        AskForAttentionWhenInactive();
        m_services.Dialogs->ShowInformation(this, DoneText());
        Button2->setEnabled(true);
    });
}
