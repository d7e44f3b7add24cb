#include "Unit1.h"

#include "BusyCursor.h"
#include "DigestGroups.h"
#include "DisplayText.h"
#include "DuplicateRemover.h"
#include "RemovalFolder.h"
#include "ScanState.h"
#include "UserDialogs.h"

#include <QPushButton>

void TForm1::Button2Click() {
    RunCommand([this] {
        if (dir.empty()) {
            m_services.Dialogs->ShowInformation(
                this, QStringLiteral("Erreur ! Veuillez sélectionner un répertoire d'abord !"));
            return;
        }
        Button2->setEnabled(false);
        m_log->Clear();

        {
            const BusyCursor busy;
            const std::unique_ptr<RemovalFolder> folder = m_services.OpenRemovalFolder(dir);
            DuplicateRemover remover(*folder, m_helper);
            const int count = md5list->Count();
            DigestGroups groups;
            for (int index = 0; index < count; ++index) {
                groups.Add((*md5list)[index]);
                m_pump->ProcessMessages();
            }
            // For each entry, every later member of its group: a group of m entries gives
            // m x (m - 1) attempts, of which the first on each surplus copy removes it.
            for (int i = 0; i < count; ++i) {
                const std::vector<int>& group = groups.GroupOf(i);
                const std::string& keptName = (*DirList)[group.front()];
                for (size_t member = 1; member < group.size(); ++member) {
                    const std::string& name = (*DirList)[group[member]];
                    m_log->Append(QLatin1String("Suppression de ") + DisplayText(name));
                    const std::string outcome = remover.Attempt(name, keptName);
                    if (!outcome.empty())
                        m_log->Append(DisplayText(outcome));
                    m_pump->ProcessMessages();
                }
            }
        }
        m_log->Flush();
        m_services.Dialogs->ShowInformation(this, QStringLiteral("Terminé !"));
        Button2->setEnabled(true);
    });
}
