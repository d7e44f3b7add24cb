/*
 * Drives a MainWindow through its passes with nobody at the screen: queued answers stand in for
 * the folder picker, message texts are recorded, and a local event loop waits for a pass to end.
 * Scan queues a folder and goes through ScanAgain and Click to WaitForPassEnd; the log lines,
 * names and digests are read from the window afterwards.
 */
#include "tests/support/FormHarness.h"

#include "core/ScanResult.h"
#include "tests/support/MadeScan.h"
#include "ui/textpane/TextPane.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

std::optional<std::string> ScriptedDialogs::PickFolder(QWidget*) {
    ++PickerShown;
    // An empty queue and a queued nullopt both read as a cancelled picker.
    if (FolderAnswers.empty())
        return std::nullopt;
    std::optional<std::string> answer = FolderAnswers.front();
    FolderAnswers.pop_front();
    return answer;
}

void ScriptedDialogs::ShowInformation(QWidget*, const QString& Text) {
    Information << Text;
    if (WhileBoxShown)
        WhileBoxShown();
}

void ScriptedDialogs::ShowError(QWidget*, const QString& Text) {
    Errors << Text;
    if (WhileBoxShown)
        WhileBoxShown();
}

void SortedListing::AfterEntry() {
    if (!AtEachEntry)
        return;
    // What the hook raises is the listing's failure.
    std::exception_ptr failure;
    // Holds the listing's thread until the hook has run on the application's thread, so the two
    // must differ or the call deadlocks. An exception must not travel through Qt's event loop,
    // hence the pointer carried back.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            try {
                AtEachEntry();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void WaitForPassEnd(MainWindow& Window) {
    // Without a running pass no PassEnded would come to quit the loop below.
    if (!Window.PassRunning())
        return;
    QEventLoop waiting;
    QObject::connect(&Window, &MainWindow::PassEnded, &waiting, &QEventLoop::quit);
    waiting.exec();
}

void FormHarness::Scan(const std::string& Folder) {
    Dialogs.FolderAnswers.push_back(Folder);
    ScanAgain();
}

void FormHarness::Click(const std::function<void()>& Start) {
    Start();
    WaitForPassEnd(Window);
}

QStringList FormHarness::Lines() const {
    QStringList lines;
    const TextDocument& log = Window.LogPane()->document();
    for (int64_t line = 0; line < log.LineCount(); ++line)
        lines << log.Line(line);
    return lines;
}

std::vector<std::string> FormHarness::Names() const {
    return Window.LastScan() ? NamesOf(Window.LastScan()->Names) : std::vector<std::string>{};
}

std::vector<std::string> FormHarness::Digests() const {
    std::vector<std::string> digests;
    if (Window.LastScan())
        for (const Md5Digest& digest : Window.LastScan()->Digests)
            digests.push_back(DigestText(digest));
    return digests;
}
