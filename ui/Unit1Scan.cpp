#include "Unit1.h"

#include "BusyCursor.h"
#include "DigestGroups.h"
#include "FolderListing.h"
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
        m_pump->ProcessMessages();
    }
}
