#pragma once

#include "core/removal/RemovalFolder.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A removal folder that runs hooks at the moments of an attempt, each once, keeps sight of the
// files it opened so that the hooks can see their state, and tells the moves it was asked for.
// Tests set what the storage allows through Rules().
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
    std::vector<ReadOnlyFile*> Opened; // valid during the attempt that opened them, until the
                                       // unlink for the copy
    // Every move asked for, from and to, as seen from the folder.
    std::vector<std::pair<std::string, std::string>> Moves;

    SystemError StatEntry(const std::string& Name, struct stat& Status) override {
        if (m_copyMoved)
            RunOnce(BeforeNameChecks);
        return RemovalFolder::StatEntry(Name, Status);
    }
    AsideHold Hold() override {
        if (m_copyMoved)
            RunOnce(BeforeNameChecks);
        return RemovalFolder::Hold();
    }
    SystemError StatAside(const AsidePlace& Place, struct stat& Status) override {
        RunOnce(BeforeNameChecks);
        return RemovalFolder::StatAside(Place, Status);
    }
    std::unique_ptr<ReadOnlyFile> OpenAside(const AsidePlace& Place) override {
        std::unique_ptr<ReadOnlyFile> file = RemovalFolder::OpenAside(Place);
        Opened.push_back(file.get());
        return file;
    }
    std::unique_ptr<ReadOnlyFile> OpenFile(const std::string& Name) override {
        std::unique_ptr<ReadOnlyFile> file = RemovalFolder::OpenFile(Name);
        Opened.push_back(file.get());
        return file;
    }
    SetAsideResult SetAside(const std::string& Name, const struct stat& Compared) override {
        RunOnce(BeforeFinalCheck);
        SetAsideResult result = RemovalFolder::SetAside(Name, Compared);
        Moves.emplace_back(Name, result.Place.Shown);
        if (!result.Error.Failed() && !m_copyMoved) {
            m_copyMoved = true;
            RunOnce(AfterCopyMoved);
        }
        return result;
    }
    SystemError RemoveAside(const AsidePlace& Place) override {
        RunOnce(BeforeUnlink);
        return RemovalFolder::RemoveAside(Place);
    }
    PutBackResult PutBack(const AsidePlace& Place, const std::string& Name) override {
        const PutBackResult back = RemovalFolder::PutBack(Place, Name);
        Moves.emplace_back(Place.Shown, back.Name);
        return back;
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
