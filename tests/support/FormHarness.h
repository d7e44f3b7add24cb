#pragma once

#include "core/removal/RemovalFolder.h"
#include "core/scan/ScanPlan.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SortedLister.h"
#include "ui/window/LauncherEntry.h"
#include "ui/window/MainWindow.h"
#include "ui/window/TaskbarProgress.h"
#include "ui/window/UserDialogs.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Answers the dialogs from a script and records what they were shown.
class ScriptedDialogs : public UserDialogs {
public:
    std::deque<std::optional<std::string>> FolderAnswers; // empty queue: cancel
    int PickerShown = 0;
    std::vector<std::string> Remembered;
    QStringList Information;
    QStringList Errors;
    int AttentionAsked = 0;
    std::function<void()> WhileBoxShown;

    std::optional<std::string> PickFolder(QWidget*) override;
    void RememberFolder(const std::string& Folder) override { Remembered.push_back(Folder); }
    void ShowInformation(QWidget*, const QString& Text) override;
    void ShowError(QWidget*, const QString& Text) override;
    void AskForAttention(QWidget*) override { ++AttentionAsked; }
};

// Records what the task bar entry was sent: a fraction, or nothing for "hidden".
class RecordingLauncher : public LauncherEntry {
public:
    std::vector<std::optional<double>> Updates;
    bool Shown() const { return !Updates.empty() && Updates.back().has_value(); }

    void ShowProgress(double Fraction) override { Updates.push_back(Fraction); }
    void HideProgress() override { Updates.push_back(std::nullopt); }
    // How many updates had been sent at each wait for them to leave.
    std::vector<size_t> WaitsUntilSent;
    void WaitUntilSent() override { WaitsUntilSent.push_back(Updates.size()); }
};

// The sorted listing, with a hook at each entry.
class SortedListing : public SortedLister {
public:
    // Runs on the window's thread at each entry, while the listing waits for it.
    std::function<void()> AtEachEntry;

protected:
    void AfterEntry() override;
};

// The storage the test says: by default not a spinning disk, so that files are read in parallel.
class FixedStorage : public StorageProbe {
public:
    bool Rotational = false;
    bool IsRotational(int) override { return Rotational; }
};

// A window wired to the scripted dialogs, the sorted listing and a recorded task bar entry.
struct FormHarness {
    ScriptedDialogs Dialogs;
    SortedListing Listing;
    FixedStorage Storage;
    RecordingLauncher Launcher;
    // A clock a second further on at each look, so that every update reaches the launcher.
    qint64 ClockMs = 0;
    TaskbarProgress Progress{Launcher, [this] { return ClockMs += 1000; }};
    std::function<std::unique_ptr<RemovalFolder>(const std::string&)> OpenRemovalFolder =
        [](const std::string& Path) { return std::make_unique<RemovalFolder>(Path); };
    MainWindow Window{{&Dialogs, &Listing, &Storage,
                       [this](const std::string& Path) { return OpenRemovalFolder(Path); },
                       &Progress}};

    // Picks Folder in the next scan, runs it and waits for its end.
    void Scan(const std::string& Folder);
    // Clicks a button, or calls a slot, and waits until the pass it starts is over.
    void Click(const std::function<void()>& Start);
    void ScanAgain() {
        Click([this] { Window.ScanFolder(); });
    }
    void Remove() {
        Click([this] { Window.RemoveDuplicates(); });
    }
    QStringList Lines() const;
    std::vector<std::string> Names() const;   // of the last scan
    std::vector<std::string> Digests() const; // their digest texts
};

// Handles the window's events until the pass running in Window is over.
void WaitForPassEnd(MainWindow& Window);
