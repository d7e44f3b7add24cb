#include "Unit1.h"

#include "BusyCursor.h"
#include "DigestReport.h"
#include "FolderListing.h"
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

        TSearchRec SR;
        FolderListing& listing = *m_services.Listing;
        if (listing.FindFirst(dir + "/*.*", faArchive, SR) == 0) {
            m_log->Clear();
            int32_t counter = 0;
            do {
                ++counter;
                m_log->Append(ReadingLine(counter, SR.Name));
                DirList->Add(SR.Name);
                md5list->Add(MD5DigestToStr(m_digester.MD5File(dir + "/" + SR.Name)));
                m_pump->ProcessMessages();
            } while (listing.FindNext(SR) == 0);
            listing.FindClose(SR);
            WriteDigestReport();
        }
        Button2->setEnabled(true);
    });
}

std::shared_ptr<const ShownEntries> TForm1::ShowEntries() {
    auto entries = std::make_shared<ShownEntries>();
    const int count = md5list->Count();
    for (int index = 0; index < count; ++index) {
        entries->Add((*DirList)[index], (*md5list)[index]);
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
    m_log->Show(std::make_shared<DigestReport>(ShowEntries()));
}
