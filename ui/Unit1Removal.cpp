#include "Unit1.h"

#include "BusyCursor.h"
#include "DigestGroups.h"
#include "DuplicateRemover.h"
#include "RemovalFolder.h"
#include "ScanState.h"
#include "UserDialogs.h"
#include "UserTexts.h"

#include <QPushButton>

void TForm1::Button2Click() {
    RunCommand([this] {
        if (dir.empty()) {
            m_services.Dialogs->ShowInformation(this, NoFolderChosenText());
            return;
        }
        Button2->setEnabled(false);
        m_log->Clear();

        {
            const BusyCursor busy;
            const std::unique_ptr<RemovalFolder> folder = m_services.OpenRemovalFolder(dir);
            DuplicateRemover remover(*folder, m_helper);
            const DigestGroups groups =
                GroupDigests(*md5list, [this] { m_pump->ProcessMessages(); });
            const int count = md5list->Count();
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
                    m_pump->ProcessMessages();
                }
            }
        }
        m_log->Flush();
        m_services.Dialogs->ShowInformation(this, DoneText());
        Button2->setEnabled(true);
    });
}
