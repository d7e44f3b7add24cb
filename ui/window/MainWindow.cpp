#include "ui/window/MainWindow.h"

#include "core/removal/RemovalFolder.h"
#include "core/scan/FolderLister.h"
#include "core/scan/ScanPlan.h"
#include "ui/lines/ErrorBoxText.h"
#include "ui/lines/RecoveryBoxText.h"
#include "ui/lines/UserTexts.h"
#include "ui/textpane/TextPane.h"
#include "ui/window/PassEvents.h"
#include "ui/window/UserDialogs.h"

#include <QCloseEvent>
#include <QPushButton>

namespace {
// The pane repaints when told of new lines; ten times a second is enough to watch them come.
constexpr int kLogRefreshMs = 100;
} // namespace

WindowServices WindowServices::Real() {
    static QtDialogs dialogs;
    static FolderLister lister;
    static StorageProbe storage;
    return {&dialogs, &lister, &storage,
            [](const std::string& Path) { return std::make_unique<RemovalFolder>(Path); }};
}

MainWindow::MainWindow(WindowServices Services) : m_services(std::move(Services)) {
    CreateControls();
    m_log = std::make_unique<LogWriter>(*m_logPane);
    m_logRefresh.setInterval(kLogRefreshMs);
    connect(&m_logRefresh, &QTimer::timeout, this, [this] { m_log->Flush(); });
    m_scanEvents = std::make_unique<PassInbox<ScanEvent>>(
        *this, [this](ScanEvent& Event) { OnScanEvent(Event); });
    m_removalEvents = std::make_unique<PassInbox<RemovalEvent>>(
        *this, [this](RemovalEvent& Event) { OnRemovalEvent(Event); });
    connect(m_scanButton, &QPushButton::clicked, this, &MainWindow::ScanFolder);
    connect(m_removeButton, &QPushButton::clicked, this, &MainWindow::RemoveDuplicates);
}

MainWindow::~MainWindow() {
    m_services.Progress->Hide();
}

void MainWindow::HideProgressBeforeExit() {
    m_progressShown.reset();
    m_services.Progress->HideBeforeExit();
}

void MainWindow::BeginPass(Pass Which) {
    // Refused while a pass runs: no pass may go on with a scan another run replaced.
    m_pass = Which;
    QWidget* focused = focusWidget();
    m_focusToReturn = focused == m_scanButton || focused == m_removeButton ? focused : nullptr;
    m_scanButton->setEnabled(false);
}

void MainWindow::SettlePass() {
    m_logRefresh.stop();
    m_log->Flush();
    m_busyCursor.reset();
    m_progressShown.reset();
}

void MainWindow::EndPass() {
    m_scanButton->setEnabled(true);
    m_pass = Pass::None;
    m_closedDuringPass = false;
    // The keyboard finds the button it pressed again, unless the user moved on meanwhile.
    QWidget* focused = focusWidget();
    if (m_focusToReturn && m_focusToReturn->isEnabled() && (!focused || focused == m_logPane))
        m_focusToReturn->setFocus();
    emit PassEnded();
}

void MainWindow::ShowErrorBox(const std::exception_ptr& Error) {
    AskForAttentionWhenInactive();
    m_services.Dialogs->ShowError(this, ErrorBoxText(Error));
}

void MainWindow::ShowRecoveredBox(const std::vector<RecoveredFile>& Recovered) {
    if (Recovered.empty())
        return;
    AskForAttentionWhenInactive();
    m_services.Dialogs->ShowInformation(this, RecoveredFilesText(Recovered));
}

void MainWindow::AskForAttentionWhenInactive() {
    if (!isActiveWindow())
        m_services.Dialogs->AskForAttention(this);
}

void MainWindow::closeEvent(QCloseEvent* Event) {
    // The window goes at once. A scan only reads, and nothing of it outlives the run: the
    // program ends without waiting for a read that may never return (RunUntilClosed). A removal
    // stops after the attempt in hand, which ends whole, and the program ends when it has.
    if (m_pass == Pass::Scan || m_pass == Pass::Removal) {
        m_closedDuringPass = true;
        if (m_pass == Pass::Removal)
            m_removalStop->Request();
        SettlePass();
    }
    QWidget::closeEvent(Event);
}
