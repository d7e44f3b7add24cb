#pragma once

#include "RemovalFolder.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A removal folder that runs hooks at the windows of an attempt, each once, keeps sight of the
// streams it opened so that the hooks can see their state, and can be told whether leases prove
// anything here.
class HookedFolder : public RemovalFolder {
public:
    using RemovalFolder::RemovalFolder;
    // After the comparison, before the copy leaves its name.
    std::function<void()> BeforeFinalCheck;
    // Once the copy is under its private name, before anything is checked again.
    std::function<void()> AfterCopyMoved;
    // After the bytes are compared again (when they are), before the names and the files' states
    // are looked at for the last time.
    std::function<void()> BeforeNameChecks;
    // Right before the unlink, after every check.
    std::function<void()> BeforeUnlink;
    std::optional<bool> LeasesProve;   // unset: as the file system says
    std::vector<ReadOnlyFile*> Opened; // valid during the attempt that opened them
    std::vector<std::pair<std::string, std::string>> Moves; // every move asked for

    int StatEntry(const std::string& Name, struct stat& Status, bool FollowLinks) override {
        if (m_copyMoved)
            RunOnce(BeforeNameChecks);
        return RemovalFolder::StatEntry(Name, Status, FollowLinks);
    }
    std::unique_ptr<ReadOnlyFile> OpenFile(const std::string& Name) override {
        std::unique_ptr<ReadOnlyFile> stream = RemovalFolder::OpenFile(Name);
        Opened.push_back(stream.get());
        return stream;
    }
    int MoveEntry(const std::string& From, const std::string& To) override {
        RunOnce(BeforeFinalCheck);
        Moves.emplace_back(From, To);
        const int error = RemovalFolder::MoveEntry(From, To);
        if (error == 0 && !m_copyMoved) {
            m_copyMoved = true;
            RunOnce(AfterCopyMoved);
        }
        return error;
    }
    int RemoveEntry(const std::string& Name) override {
        RunOnce(BeforeUnlink);
        return RemovalFolder::RemoveEntry(Name);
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
