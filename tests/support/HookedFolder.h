#pragma once

#include "RemovalFolder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A removal folder that runs a hook once, between an attempt's comparison and its removal, and
// keeps sight of the streams it opened so that the hook can see their state.
class HookedFolder : public RemovalFolder {
public:
    using RemovalFolder::RemovalFolder;
    std::function<void()> BeforeFinalCheck;
    std::vector<TFileStream*> Opened; // valid during the attempt that opened them

    int StatEntry(const std::string& Name, struct stat& Status, bool FollowLinks) override {
        // The final check is the only place that looks names up through links after opening.
        if (FollowLinks && !Opened.empty() && BeforeFinalCheck) {
            const std::function<void()> hook = std::move(BeforeFinalCheck);
            BeforeFinalCheck = nullptr;
            hook();
        }
        return RemovalFolder::StatEntry(Name, Status, FollowLinks);
    }
    std::unique_ptr<TFileStream> OpenFile(const std::string& Name) override {
        std::unique_ptr<TFileStream> stream = RemovalFolder::OpenFile(Name);
        Opened.push_back(stream.get());
        return stream;
    }
};
