/*
 * Removes the surplus copies on a thread of its own and shows in the window how it goes.
 * RemoveDuplicates takes the controls and starts the thread, which opens the scanned folder, runs
 * the pass and posts events to an inbox that OnRemovalEvent serves. They come in the order
 * Started, Attempted, Finished, and the window relies on it: Started brings the log that Attempted
 * writes to, and Finished ends the pass.
 */
#include "ui/window/MainWindow.h"

#include "core/ScanResult.h"
#include "core/removal/RemovalFolder.h"
#include "core/removal/RemovalObserver.h"
#include "core/removal/RemovalPass.h"
#include "ui/lines/RemovalLog.h"
#include "ui/lines/ShownNames.h"
#include "ui/lines/UserTexts.h"
#include "ui/window/PassEvents.h"
#include "ui/window/UserDialogs.h"

#include <QPushButton>

namespace {

// Attempts that a pass skips go to the window as one event per run, however long the run: a
// group of 10,000 identical files gives 10^8 attempts, nearly all skipped. A very long run is
// reported in parts, so that the progress still moves.
constexpr int64_t kLongestSkipRun = int64_t(1) << 20;

class RemovalEventsToWindow final : public RemovalObserver {
public:
    RemovalEventsToWindow(PassInbox<RemovalEvent>& Inbox, const ScanResult& Scan)
        : m_inbox(Inbox), m_scan(Scan) {}
    // Posts the skips still held back. The observer dies with the try block in RemoveDuplicates,
    // so they go out before Finished.
    ~RemovalEventsToWindow() override { PostSkipRun(); }

    void Attempted(int64_t Index, const RemovalOrder::Attempt& Attempt,
                   const RemovalOutcome& Outcome) override {
        // The skips before this attempt go first, so that the count in the events keeps rising:
        // skips 3 to 5 post 6, then attempt 6 posts 7.
        PostSkipRun();
        m_inbox.Post(
            {RemovalEvent::Kind::Attempted, nullptr, Index + 1,
             RemovalOutcomeLine(Outcome, m_scan.Names[Attempt.Copy], m_scan.Names[Attempt.Kept])});
    }
    void Skipped(int64_t Index) override {
        m_skippedThrough = Index + 1;
        // 2^20 is 1,048,576: 10^8 skips in a row make 95 full runs, and the rest goes with the
        // next attempt or the destructor.
        if (++m_skipRun == kLongestSkipRun)
            PostSkipRun();
    }

private:
    void PostSkipRun() {
        if (m_skipRun == 0)
            return;
        m_inbox.Post({RemovalEvent::Kind::Attempted, nullptr, m_skippedThrough});
        m_skipRun = 0;
    }

    PassInbox<RemovalEvent>& m_inbox;
    const ScanResult& m_scan;
    int64_t m_skipRun = 0;
    int64_t m_skippedThrough = 0;
};

} // namespace

void MainWindow::RemoveDuplicates() {
    // BeginPass turns off the scan button alone, so the remove button can be pressed again until
    // Started arrives.
    if (PassRunning())
        return;
    BeginPass(Pass::Removal);
    m_removalStop = std::make_shared<RemovalStop>();
    if (m_chosenFolder.empty()) {
        m_services.Dialogs->ShowInformation(this, NoFolderChosenText());
        EndPass();
        return;
    }
    m_busyCursor.emplace();
    m_progressShown.emplace(*m_services.Progress);
    m_logRefresh.start();
    m_removalLog.reset();

    PassInbox<RemovalEvent>& inbox = *m_removalEvents;
    // The thread shares the scan and the stop and copies the opener; the inbox is a plain
    // reference, which holds because the window destroys the thread first.
    m_passThread.Start([&inbox, scan = m_lastScan, openFolder = m_services.OpenRemovalFolder,
                        stop = m_removalStop] {
        RemovalEvent finished{RemovalEvent::Kind::Finished};
        try {
            const std::unique_ptr<RemovalFolder> folder = openFolder(scan->Folder);
            RemovalPass pass(*scan, *folder);
            const RemovalStop::Attached stoppable(*stop, pass);
            // Posted once the folder is open and the pass is built: a failure before that leaves
            // the log as it was.
            inbox.Post({RemovalEvent::Kind::Started,
                        std::make_shared<RemovalLog>(std::make_shared<ShownNames>(scan))});
            RemovalEventsToWindow events(inbox, *scan);
            pass.Run(events);
            finished.Recovered = pass.Recovered();
        } catch (...) {
            finished.Failure = std::current_exception();
        }
        inbox.Post(std::move(finished));
    });
}

void MainWindow::OnRemovalEvent(RemovalEvent& Event) {
    if (m_closedDuringPass) {
        if (Event.What == RemovalEvent::Kind::Finished)
            EndPass();
        return;
    }
    switch (Event.What) {
    case RemovalEvent::Kind::Started:
        m_removeButton->setEnabled(false);
        m_log->Clear();
        m_removalLog = Event.Log;
        m_log->Show(m_removalLog);
        return;
    case RemovalEvent::Kind::Attempted:
        m_removalLog->AttemptsMade(Event.AttemptsMade);
        if (!Event.OutcomeLine.isEmpty())
            m_removalLog->AddOutcome(Event.OutcomeLine);
        m_services.Progress->Show(static_cast<double>(Event.AttemptsMade) /
                                  m_removalLog->AttemptCount());
        return;
    case RemovalEvent::Kind::Finished:
        break;
    }
    SettlePass();
    if (Event.Failure) {
        // The remove button stays as it is: on when the pass stopped before its first attempt,
        // off until the next scan when it stopped midway.
        ShowErrorBox(Event.Failure);
    } else {
        // ShowErrorBox asks for attention by itself; this box is opened directly.
        AskForAttentionWhenInactive();
        m_services.Dialogs->ShowInformation(this, DoneText());
        // On before EndPass, which hands the focus back to an enabled button only.
        m_removeButton->setEnabled(true);
    }
    ShowRecoveredBox(Event.Recovered);
    EndPass();
}
