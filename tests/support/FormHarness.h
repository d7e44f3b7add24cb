#pragma once

#include "FolderListing.h"
#include "QtPrinters.h"
#include "RemovalFolder.h"
#include "ScanPlan.h"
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
    std::function<void()> WhileBoxShown;

    std::optional<std::string> PickFolder(QWidget*) override;
    void ShowInformation(QWidget*, const QString& Text) override;
    void ShowError(QWidget*, const QString& Text) override;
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

// A form wired to the scripted dialogs and the sorted listing.
struct FormHarness {
    ScriptedDialogs Dialogs;
    SortedListing Listing;
    FixedStorage Storage;
    std::function<std::unique_ptr<RemovalFolder>(const std::string&)> OpenRemovalFolder =
        [](const std::string& Path) { return std::make_unique<RemovalFolder>(Path); };
    TForm1 Form{{&Dialogs, &Listing, &Storage,
                 [this](const std::string& Path) { return OpenRemovalFolder(Path); }}};

    FormHarness();
    ~FormHarness();
    // Picks Folder in the next Button1Click and runs it.
    void Scan(const std::string& Folder);
    QStringList Lines() const;
    std::vector<std::string> Names() const;   // DirList
    std::vector<std::string> Digests() const; // md5list
};
