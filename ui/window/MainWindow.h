#pragma once

#include "core/DigestMemory.h"
#include "core/recovery/LeftoverRecovery.h"
#include "ui/window/BusyCursor.h"
#include "ui/window/LogWriter.h"
#include "ui/window/PassInbox.h"
#include "ui/window/PassThread.h"
#include "ui/window/RemovalStop.h"
#include "ui/window/TaskbarProgress.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FolderLister;
class QFrame;
class QLabel;
class PanelLayout;
class QPushButton;
class RemovalFolder;
class RemovalLog;
class StorageProbe;
class TextPane;
class UserDialogs;
struct RemovalEvent;
struct ScanEvent;
struct ScanResult;

// What the window reaches outside itself; tests put their own in.
struct WindowServices {
    UserDialogs* Dialogs;
    FolderLister* Lister;
    StorageProbe* Storage;
    std::function<std::unique_ptr<RemovalFolder>(const std::string& Path)> OpenRemovalFolder;
    TaskbarProgress* Progress = &DesktopTaskbarProgress();

    static WindowServices Real();
};

// The main window: a description and the two command buttons above the log. It starts the scan
// and the removal on a thread of their own and shows what they report; it decides nothing about
// what is read or removed.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(WindowServices Services = WindowServices::Real());
    ~MainWindow() override;

    QPushButton* ScanButton() const { return m_scanButton; }
    QPushButton* RemoveButton() const { return m_removeButton; }
    TextPane* LogPane() const { return m_logPane; }
    // The folder chosen last, as the picker gave it; empty until one is chosen.
    const std::string& ChosenFolder() const { return m_chosenFolder; }
    // What the last scan found, also when it stopped at a file; null before any scan.
    std::shared_ptr<const ScanResult> LastScan() const { return m_lastScan; }
    bool PassRunning() const { return m_pass != Pass::None; }
    bool ScanRunning() const { return m_pass == Pass::Scan; }
    // The program ends now, maybe in the middle of a pass: the task bar entry is told to hide the
    // progress, and the message has left the program when this returns.
    void HideProgressBeforeExit();

public slots:
    // Asks for a folder and scans it, or the folder chosen before when the picker is cancelled.
    void ScanFolder();
    // Removes the surplus copies the last scan found: the remove button is on only after a
    // completed scan, or before any folder was chosen, when the removal is refused.
    void RemoveDuplicates();

signals:
    // A pass and the box that ends it are over.
    void PassEnded();

protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    // A folder dropped on the window is scanned as if the picker had given it.
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    enum class Pass { None, Scan, Removal };

    void CreateControls();
    // The smallest size that shows the panel whole and a few lines of the log, within the work
    // area of the window's screen.
    void FitMinimumToScreen();
    // Buttons, cursor and task bar while a pass runs; the second click is refused.
    void BeginPass(Pass Which);
    // Hands the log its last lines and gives the cursor and the task bar back, before any box.
    void SettlePass();
    void EndPass();
    void ShowErrorBox(const std::exception_ptr& Error);
    // What a pass put back of an interrupted removal, when it did.
    void ShowRecoveredBox(const std::vector<RecoveredFile>& Recovered);
    // A box about to open behind another window would go unseen: the task bar entry asks for
    // the user instead.
    void AskForAttentionWhenInactive();

    // The folder a drag carries, when a scan of it may start now; the drag is refused otherwise.
    std::optional<std::string> FolderToScan(QDropEvent& Event) const;
    void ScanDroppedFolder(const std::string& Folder);
    // Scans the folder chosen last; the pass has begun.
    void ScanChosenFolder();
    void OnScanEvent(ScanEvent& Event);
    void OnRemovalEvent(RemovalEvent& Event);

    WindowServices m_services;
    QFrame* m_panel = nullptr;
    PanelLayout* m_panelLayout = nullptr;
    bool m_followsScreens = false;
    QLabel* m_description = nullptr;
    QPushButton* m_scanButton = nullptr;
    TextPane* m_logPane = nullptr;
    QPushButton* m_removeButton = nullptr;
    std::unique_ptr<LogWriter> m_log;
    // The pane is told of new lines ten times a second while a pass runs.
    QTimer m_logRefresh;

    std::string m_chosenFolder;
    std::shared_ptr<const ScanResult> m_lastScan;
    std::shared_ptr<RemovalLog> m_removalLog;

    Pass m_pass = Pass::None;
    // The button that had the focus when its pass began: disabled, it handed the focus on.
    QPointer<QWidget> m_focusToReturn;
    // Closed during a pass: what the pass still reports is dropped, and no box opens.
    bool m_closedDuringPass = false;
    // The removal running, asked to stop when the window closes.
    std::shared_ptr<RemovalStop> m_removalStop;
    std::optional<BusyCursor> m_busyCursor;
    std::optional<TaskbarProgressScope> m_progressShown;

    // Digests of files read by this window's scans, so that a later scan of the run does not
    // read them again while they stay as they were.
    DigestMemory m_digestMemory;

    std::unique_ptr<PassInbox<ScanEvent>> m_scanEvents;
    std::unique_ptr<PassInbox<RemovalEvent>> m_removalEvents;
    // Last: destroyed first, so that a pass still running ends before what it posts to.
    PassThread m_passThread;
};
