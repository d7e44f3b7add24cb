/*
 * Scans a folder, picked or dropped, on a thread of its own and shows its progress and findings.
 * Both ways in begin the pass, store the folder and meet in ScanChosenFolder, whose thread runs
 * the scan, measures the names for the report and posts events to an inbox. OnScanEvent serves
 * them: reading lines and progress while the thread works, and at the end the result, which a
 * removal later works from. Finished is posted after a failure too, since the window waits for it
 * to end the pass.
 */
#include "ui/window/MainWindow.h"

#include "core/scan/FolderScan.h"
#include "core/scan/ScanObserver.h"
#include "ui/lines/DigestReport.h"
#include "ui/lines/ReadingLines.h"
#include "ui/lines/ShownNames.h"
#include "ui/lines/UserTexts.h"
#include "ui/window/DroppedFolder.h"
#include "ui/window/PassEvents.h"
#include "ui/window/ScanProgress.h"
#include "ui/window/UserDialogs.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>

namespace {

constexpr int64_t kMeasuredSteps = 1000;

class ScanEventsToWindow final : public ScanObserver {
public:
    explicit ScanEventsToWindow(PassInbox<ScanEvent>& Inbox) : m_inbox(Inbox) {}
    // The lines are computed from the scan's names as they come: one event for the first.
    void Reading(size_t Index, const NameList& Names) override {
        if (Index == 0)
            m_inbox.Post({ScanEvent::Kind::Reading, std::make_shared<ReadingLines>(Names)});
    }
    void Progressed(const ScanCounts& Counts) override {
        m_inbox.Post({ScanEvent::Kind::Progressed, {}, m_progress.Fraction(Counts)});
    }

private:
    PassInbox<ScanEvent>& m_inbox;
    DigestingProgress m_progress;
};

} // namespace

void MainWindow::ScanFolder() {
    if (PassRunning())
        return;
    // Begun before the picker opens, so that a folder dropped meanwhile is refused.
    BeginPass(Pass::Scan);
    m_removeButton->setEnabled(false);
    try {
        if (const std::optional<std::string> chosen = m_services.Dialogs->PickFolder(this))
            m_chosenFolder = *chosen;
    } catch (...) {
        ShowErrorBox(std::current_exception());
        EndPass();
        return;
    }
    ScanChosenFolder();
}

std::optional<std::string> MainWindow::FolderToScan(QDropEvent& Event) const {
    std::optional<std::string> folder = DroppedFolder(*Event.mimeData());
    // Taken as a copy, never as a move: the source would delete what it moved.
    const Qt::DropAction taken =
        Event.possibleActions() & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction;
    // A source that offers only a move leaves taken at LinkAction, which it does not offer, so the
    // drag is refused; one that offers copy and move gets a copy.
    if (!folder || PassRunning() || !(Event.possibleActions() & taken)) {
        Event.ignore();
        return std::nullopt;
    }
    // Set before accepting: the action the source proposed could be a move.
    Event.setDropAction(taken);
    Event.accept();
    return folder;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* Event) {
    FolderToScan(*Event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* Event) {
    FolderToScan(*Event);
}

void MainWindow::dropEvent(QDropEvent* Event) {
    // The lambda keeps its own copy of the folder, and the timer's call is dropped if the window
    // goes first.
    if (const std::optional<std::string> folder = FolderToScan(*Event))
        // After the drop is answered: the source waits for the answer.
        QTimer::singleShot(0, this, [this, dropped = *folder] { ScanDroppedFolder(dropped); });
}

void MainWindow::ScanDroppedFolder(const std::string& Folder) {
    // Asked again: a pass may have begun between the drop and the timer.
    if (PassRunning())
        return;
    BeginPass(Pass::Scan);
    m_removeButton->setEnabled(false);
    m_chosenFolder = Folder;
    m_services.Dialogs->RememberFolder(Folder);
    ScanChosenFolder();
}

void MainWindow::ScanChosenFolder() {
    // A scan that throws brings no result, and the former one must not stand in for it.
    m_lastScan.reset();
    m_busyCursor.emplace();
    m_progressShown.emplace(*m_services.Progress);
    m_logRefresh.start();

    PassInbox<ScanEvent>& inbox = *m_scanEvents;
    m_passThread.Start([&inbox, folder = m_chosenFolder, &lister = *m_services.Lister,
                        &storage = *m_services.Storage, &memory = m_digestMemory] {
        ScanEvent finished{ScanEvent::Kind::Finished};
        try {
            ScanEventsToWindow events(inbox);
            auto result = std::make_shared<ScanResult>(
                FolderScan(lister, storage, memory).Run(folder, events));
            // Stored before the names are measured: if that throws, the window still gets the
            // scan, with the exception as its failure.
            finished.Result = result;
            finished.Failure = result->Failure;
            if (result->Complete() && !result->Names.empty()) {
                // A thousand steps at most: an event for each of a million names would cost
                // more than measuring them.
                int64_t nextStep = 0;
                const auto names = std::make_shared<ShownNames>(result, [&](int Done, int Total) {
                    // After a post at 1,000 of 1,000,000 names nextStep is 2: calls up to 1,999
                    // return, and 2,000 posts. The last name posts whatever the step. The product
                    // is taken in 64 bits, since 3,000,000 names times 1,000 would overflow a
                    // 32-bit int.
                    if (int64_t{Done} * kMeasuredSteps < nextStep * Total && Done != Total)
                        return;
                    nextStep = int64_t{Done} * kMeasuredSteps / Total + 1;
                    inbox.Post({ScanEvent::Kind::Measured, {}, 0, Done, Total});
                });
                finished.Report = std::make_shared<DigestReport>(names);
            }
        } catch (...) {
            finished.Failure = std::current_exception();
        }
        inbox.Post(std::move(finished));
    });
}

void MainWindow::OnScanEvent(ScanEvent& Event) {
    if (m_closedDuringPass) {
        if (Event.What == ScanEvent::Kind::Finished)
            EndPass();
        return;
    }
    switch (Event.What) {
    case ScanEvent::Kind::Reading:
        // The log keeps what it held when the folder lists nothing.
        m_log->Clear();
        m_log->Show(Event.Lines);
        return;
    case ScanEvent::Kind::Progressed:
        m_services.Progress->Show(Event.Fraction);
        return;
    case ScanEvent::Kind::Measured:
        m_services.Progress->Show(ReportingFraction(Event.Measured, Event.ToMeasure));
        return;
    case ScanEvent::Kind::Finished:
        break;
    }
    m_lastScan = Event.Result;
    if (Event.Report) {
        // Under each entry's digest, every entry with the same digest, in listing order:
        // computed line by line as the pane shows them, never written out.
        m_log->Clear();
        m_log->Show(Event.Report);
    }
    // After Show: settling stops the refresh timer and flushes the log once more, which brings the
    // report to the pane.
    SettlePass();
    if (Event.Failure)
        ShowErrorBox(Event.Failure);
    else
        m_removeButton->setEnabled(true);
    // Null when the scan threw; a scan that stopped at a file still tells what it put back.
    if (Event.Result)
        ShowRecoveredBox(Event.Result->Recovered);
    EndPass();
}
