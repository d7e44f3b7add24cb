#pragma once

#include "FolderListing.h"
#include "LauncherEntry.h"
#include "QtPrinters.h"
#include "RemovalFolder.h"
#include "ScanPlan.h"
#include "TaskbarProgress.h"
#include "Unit1.h"
#include "UserDialogs.h"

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
    QStringList Information;
    QStringList Errors;
    int AttentionAsked = 0;
    std::function<void()> WhileBoxShown;

    std::optional<std::string> PickFolder(QWidget*) override;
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
};

// The real listing, served in name order so that expected reports can be written out; records
// the paths it is asked for and can run a hook at each entry.
class SortedListing : public FolderListing {
public:
    std::vector<std::string> ListedPaths;
    // Runs on the window's thread at each entry, while the listing thread waits for it.
    std::function<void()> AtEachEntry;

    int FindFirst(const std::string& Path, int Attr, TSearchRec& F) override;
    int FindNext(TSearchRec& F) override;
    void FindClose(TSearchRec& F) override;

private:
    std::vector<std::string> m_names;
    size_t m_next = 0;
};

// The storage the test says: by default not a spinning disk, so that files are read in parallel.
class FixedStorage : public StorageProbe {
public:
    bool Rotational = false;
    bool IsRotational(const std::string&) override { return Rotational; }
};

// A form wired to the scripted dialogs, the sorted listing and a recorded task bar entry.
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
    TForm1 Form{{&Dialogs, &Listing, &Storage,
                 [this](const std::string& Path) { return OpenRemovalFolder(Path); }, &Progress}};

    FormHarness();
    ~FormHarness();
    // Picks Folder in the next Button1Click and runs it.
    void Scan(const std::string& Folder);
    QStringList Lines() const;
    std::vector<std::string> Names() const;   // DirList
    std::vector<std::string> Digests() const; // md5list
};
