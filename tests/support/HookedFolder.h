#pragma once

#include "core/removal/RemovalFolder.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A removal folder that runs hooks at the moments of an attempt, each once, keeps sight of the
// files it opened so that the hooks can see their state, and can be told whether leases prove
// anything here.
class HookedFolder : public RemovalFolder {
public:
    using RemovalFolder::RemovalFolder;
    // After the comparison, before the copy leaves the folder.
    std::function<void()> BeforeFinalCheck;
    // Once the copy is set aside, before anything is checked again.
    std::function<void()> AfterCopyMoved;
    // After the bytes are compared again (when they are), before the names and the files' states
    // are looked at for the last time.
    std::function<void()> BeforeNameChecks;
    // Right before the unlink, after every check.
    std::function<void()> BeforeUnlink;
    std::optional<bool> LeasesProve;   // unset: as the file system says
    std::vector<ReadOnlyFile*> Opened; // valid during the attempt that opened them, until the
                                       // unlink for the copy
    // Every move asked for, from and to, as seen from the folder.
    std::vector<std::pair<std::string, std::string>> Moves;

    SystemError StatEntry(const std::string& Name, struct stat& Status, bool FollowLinks) override {
        if (m_copyMoved)
            RunOnce(BeforeNameChecks);
        return RemovalFolder::StatEntry(Name, Status, FollowLinks);
    }
    bool AsideFolderStillOurs() override {
        if (m_copyMoved)
            RunOnce(BeforeNameChecks);
        return RemovalFolder::AsideFolderStillOurs();
    }
    SystemError StatAside(const std::string& Name, struct stat& Status) override {
        RunOnce(BeforeNameChecks);
        return RemovalFolder::StatAside(Name, Status);
    }
    std::unique_ptr<ReadOnlyFile> OpenAside(const std::string& Name) override {
        std::unique_ptr<ReadOnlyFile> file = RemovalFolder::OpenAside(Name);
        Opened.push_back(file.get());
        return file;
    }
    std::unique_ptr<ReadOnlyFile> OpenFile(const std::string& Name) override {
        std::unique_ptr<ReadOnlyFile> file = RemovalFolder::OpenFile(Name);
        Opened.push_back(file.get());
        return file;
    }
    SystemError MoveAside(const std::string& Name, const struct stat& Compared) override {
        RunOnce(BeforeFinalCheck);
        const SystemError error = RemovalFolder::MoveAside(Name, Compared);
        Moves.emplace_back(Name, AsidePath(Name));
        if (!error.Failed() && !m_copyMoved) {
            m_copyMoved = true;
            RunOnce(AfterCopyMoved);
        }
        return error;
    }
    SystemError RemoveAside(const std::string& Name) override {
        RunOnce(BeforeUnlink);
        return RemovalFolder::RemoveAside(Name);
    }
    PutBackResult PutBack(const std::string& Name) override {
        const PutBackResult back = RemovalFolder::PutBack(Name);
        Moves.emplace_back(AsidePath(Name), back.Name);
        return back;
    }
    bool LeasesProveUnchanged() const override {
        return LeasesProve.value_or(RemovalFolder::LeasesProveUnchanged());
    }

private:
    static void RunOnce(std::function<void()>& Hook) {
        if (!Hook)
            return;
        const std::function<void()> hook = std::move(Hook);
        Hook = nullptr;
        hook();
    }
    bool m_copyMoved = false;
};
