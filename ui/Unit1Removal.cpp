#include "Unit1.h"

#include "BusyCursor.h"
#include "DigestGroups.h"
#include "DuplicateRemover.h"
#include "RemovalFolder.h"
#include "ScanState.h"
#include "UserDialogs.h"
#include "UserTexts.h"

#include <QPushButton>

#include <cstdint>

namespace {

// Each entry is tried against every later member of its group.
int64_t CountAttempts(const DigestGroups& Groups, int Entries) {
    int64_t attempts = 0;
    for (int i = 0; i < Entries; ++i)
        attempts += static_cast<int64_t>(Groups.GroupOf(i).size()) - 1;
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
            const DigestGroups groups =
                GroupDigests(*md5list, [this] { m_pump->ProcessMessages(); });
            const int count = md5list->Count();
            const int64_t attempts = CountAttempts(groups, count);
            int64_t attemptsDone = 0;
            // For each entry, every later member of its group: a group of m entries gives
            // m x (m - 1) attempts, of which the first on each surplus copy removes it.
            for (int i = 0; i < count; ++i) {
                const std::vector<int>& group = groups.GroupOf(i);
                const std::string& keptName = (*DirList)[group.front()];
                for (size_t member = 1; member < group.size(); ++member) {
                    const std::string& name = (*DirList)[group[member]];
                    m_log->Append(RemovalAttemptLine(name));
                    const QString outcome =
                        RemovalOutcomeLine(remover.Attempt(name, keptName), name, keptName);
                    if (!outcome.isEmpty())
                        m_log->Append(outcome);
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
