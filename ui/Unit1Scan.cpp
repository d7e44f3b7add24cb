#include "Unit1.h"

#include "BusyCursor.h"
#include "DigestReport.h"
#include "FolderListing.h"
#include "ScanPipeline.h"
#include "ScanProgress.h"
#include "ScanState.h"
#include "ShownEntries.h"
#include "UserDialogs.h"
#include "UserTexts.h"

#include <QPushButton>

#include <cstdint>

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

std::shared_ptr<const ShownEntries> TForm1::ShowEntries(bool ReportProgress) {
    auto entries = std::make_shared<ShownEntries>();
    const int count = md5list->Count();
    for (int index = 0; index < count; ++index) {
        entries->Add((*DirList)[index], (*md5list)[index]);
        if (ReportProgress)
            m_services.Progress->Show(ReportingFraction(index + 1, count));
        m_pump->ProcessMessages();
    }
    return entries;
}

// Under each entry's digest, every entry with the same digest, in listing order: computed from
// the entries line by line as the pane shows them, never written out.
void TForm1::WriteDigestReport() {
    m_log->Clear();
    if (m_log->Discarding())
        return; // nothing of the report is built
    m_log->Show(std::make_shared<DigestReport>(ShowEntries(/*ReportProgress=*/true)));
}
