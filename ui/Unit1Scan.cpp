#include "Unit1.h"

#include "BusyCursor.h"
#include "DigestGroups.h"
#include "FolderListing.h"
#include "ScanPipeline.h"
#include "ScanProgress.h"
#include "ScanState.h"
#include "UserDialogs.h"
#include "UserTexts.h"

#include <QPushButton>

#include <cstdint>
#include <vector>

void TForm1::Button1Click() {
    RunCommand([this] {
        Button2->setEnabled(false);
        if (const std::optional<std::string> chosen = m_services.Dialogs->PickFolder(this))
            dir = *chosen;
        DirList->Clear();
        md5list->Clear();
        const BusyCursor busy; // back to normal before any box: it goes with this frame
        const TaskbarProgressScope progressShown(*m_services.Progress);

        dirIdentity = IdentifyFolder(dir);
        bool listed = false;
        {
            // The files are listed and digested ahead on other threads; each one's line and
            // digest are taken here in listing order, and nothing of a later file shows.
            ScanPipeline pipeline(*m_services.Listing, dir, PlanScan(dir, *m_services.Storage),
                                  [this] { m_pump->ProcessMessages(); });
            listed = pipeline.FirstResult() == 0;
            if (listed) {
                m_log->Clear();
                int32_t counter = 0;
                std::string name;
                while (pipeline.NextName(name)) {
                    ++counter;
                    m_log->Append(ReadingLine(counter, name));
                    DirList->Add(name);
                    m_services.Progress->Show(
                        DigestingFraction(md5list->Count(), pipeline.ListedCount()));
                    md5list->Add(MD5DigestToStr(pipeline.DigestOfCurrent()));
                    m_pump->ProcessMessages();
                }
            }
        }
        if (listed)
            WriteDigestReport();
        Button2->setEnabled(true);
    });
}

// Under each entry's digest, every entry with the same digest, in listing order.
void TForm1::WriteDigestReport() {
    m_log->Clear();
    const DigestGroups groups = GroupDigests(*md5list, [this] { m_pump->ProcessMessages(); });
    const int count = md5list->Count();
    std::vector<QString> shownNames;
    shownNames.reserve(count);
    for (int index = 0; index < count; ++index) {
        shownNames.push_back(FileLine((*DirList)[index]));
        m_pump->ProcessMessages();
    }

    for (int i = 0; i < count; ++i) {
        m_log->Append(DigestLine((*md5list)[i]));
        m_log->Append(QString());
        for (const int j : groups.GroupOf(i)) {
            m_log->Append(shownNames[j]);
            m_pump->ProcessMessages();
        }
        m_log->Append(QString());
        m_services.Progress->Show(ReportingFraction(i + 1, count));
        m_pump->ProcessMessages();
    }
}
