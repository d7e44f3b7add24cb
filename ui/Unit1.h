#pragma once

#include "HelperThread.h"
#include "LogWriter.h"
#include "MessagePump.h"
#include "TaskbarProgress.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class ShownEntries;

class FolderListing;
class QFrame;
class QLabel;
class LogView;
class QPushButton;
class RemovalFolder;
class StorageProbe;
class UserDialogs;

// What the form reaches outside itself; tests put their own in.
struct TFormServices {
    UserDialogs* Dialogs;
    FolderListing* Listing;
    StorageProbe* Storage;
    std::function<std::unique_ptr<RemovalFolder>(const std::string& Path)> OpenRemovalFolder;
    TaskbarProgress* Progress = &DesktopTaskbarProgress();

    static TFormServices Real();
};

// The main window: a description and the two command buttons above the log.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(TFormServices Services = TFormServices::Real());
    ~TForm1() override;

    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;
    LogView* Memo1 = nullptr;
    QPushButton* Button2 = nullptr;

public slots:
    void Button1Click();
    void FormCreate();
    void Button2Click();

public:
    // The benchmark turns the log off through this, to weigh what it costs a scan.
    LogWriter& Log() { return *m_log; }

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void CreateControls();
    // Runs a command's body with Button1 disabled; any exception ends in the error box.
    void RunCommand(const std::function<void()>& Body);
    void WriteDigestReport();
    // A box about to open behind another window would go unseen: the task bar entry asks for
    // the user instead.
    void AskForAttentionWhenInactive();
    // The scanned entries as the log shows them, built while the window stays live.
    // ReportProgress: the task bar shows the report's part of the scan meanwhile.
    std::shared_ptr<const ShownEntries> ShowEntries(bool ReportProgress = false);

    TFormServices m_services;
    std::unique_ptr<LogWriter> m_log;
    std::unique_ptr<MessagePump> m_pump;
    HelperThread m_helper;
    bool m_commandRunning = false;
    bool m_closeRequested = false;
};
