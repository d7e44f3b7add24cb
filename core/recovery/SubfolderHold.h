#pragma once

#include "platform/FileIdentity.h"
#include "platform/StorageRules.h"
#include "platform/SystemError.h"

#include <string>

// Who holds a pass's subfolder. The pass makes its token (an empty file, TokenName) with the
// subfolder; a recovery takes a subfolder that was left by renaming its token to a name of its
// own, which one machine alone can do: a rename finds its source gone for every other. The holder
// marks the subfolder at work with the storage's own clock while it works in it.

// Whether a name still leads to what its holder made, as the storage says now.
struct AsideHold {
    enum class State {
        Ours,
        Taken,       // another machine's recovery took it for an interrupted pass's
        Unreachable, // the storage went away (a card pulled out, a server gone): Error says how
    };
    State Is = State::Ours;
    SystemError Error{};

    bool Ours() const { return Is == State::Ours; }
};

// Whether Name in the folder open as FolderFd still leads to Held.
AsideHold StillNamed(int FolderFd, const std::string& Name, const FileIdentity& Held);
// Whether Name is still there, where identities do not last (a client's nodes).
AsideHold StillThere(int FolderFd, const std::string& Name);

// An empty file made and removed in the subfolder open as SubfolderFd: the storage stamps the
// subfolder with its own clock, which machines that share the folder need not agree on, and an
// empty file takes no room that a full card lacks.
void MarkAtWork(int SubfolderFd);

struct SubfolderTake {
    enum class Outcome {
        Won,   // the subfolder is this recovery's: Token names its token, of identity Held
        Lost,  // another recovery took it first: it puts back and tells
        Failed // the token could not be made or renamed: Error says why
    };
    Outcome Is = Outcome::Lost;
    std::string Token{};
    FileIdentity Held{};
    SystemError Error{};
};

// Takes the subfolder open as SubfolderFd from whoever left it, by renaming Seen, its token as it
// was when its holder was judged gone; a subfolder that had none, by making one.
SubfolderTake TakeSubfolder(int SubfolderFd, const std::string& Seen);
// The name of the token in the subfolder open as SubfolderFd; empty when there is none.
std::string TokenIn(int SubfolderFd);
