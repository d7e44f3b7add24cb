#pragma once

#include "platform/StorageRules.h"
#include "platform/SystemError.h"

#include <string>
#include <utility>
#include <vector>

// A file that an interrupted removal had set aside, and what became of it.
struct RecoveredFile {
    std::string Was;     // where it was, as seen from the folder
    std::string Now;     // the visible name it has again; empty when it could not be put back
    SystemError Error{}; // why it could not be
    // Left as it is, since a pass may be at work on it: a pass's subfolder, or a file that an
    // earlier version set aside under a hidden name.
    bool LeftAlone = false;
    // What a subfolder left alone holds: the names a later scan puts back if its pass stopped.
    std::vector<std::string> Inside{};
    // Was names a pass's subfolder, left alone or that could not be opened, not a file.
    bool Subfolder = false;
    // Left alone since the storage's time could not be read (a card too full to take even an
    // empty file's name): whether a pass is still at work there cannot be told.
    bool TimeUnknown = false;

    // A pass's subfolder left alone, holding Inside.
    static RecoveredFile SubfolderLeftAlone(std::string Folder, std::vector<std::string> Inside,
                                            bool TimeUnknown) {
        RecoveredFile file{std::move(Folder), {}};
        file.LeftAlone = true;
        file.Inside = std::move(Inside);
        file.Subfolder = true;
        file.TimeUnknown = TimeUnknown;
        return file;
    }
    // A pass's subfolder that could not be opened, with the open's failure.
    static RecoveredFile SubfolderOutOfReach(std::string Folder, SystemError Error) {
        RecoveredFile file{std::move(Folder), {}, Error};
        file.Subfolder = true;
        return file;
    }
    // A file set aside under the hidden name Name in the folder itself, by an earlier version
    // or by a pass on a full card, left alone.
    static RecoveredFile HiddenFileLeftAlone(std::string Name, bool TimeUnknown) {
        RecoveredFile file{std::move(Name), {}};
        file.LeftAlone = true;
        file.TimeUnknown = TimeUnknown;
        return file;
    }
};

// Puts back, in the folder open as FolderFd, what interrupted removals left: every file in a
// pass's subfolder goes back under its own name or a visible one (never replacing an entry),
// the emptied subfolder goes, and files set aside under a hidden name of the folder itself (by
// earlier versions, or by a pass on a full card) get a visible one. Nothing that holds content is
// deleted. Leftovers of a pass still at work are left alone: its subfolder is locked; where locks
// may not reach other machines, anything changed in the last few minutes is left too. A
// subfolder is emptied by one recovery at a time, the one that took its token, which alone tells
// of its files. Every subfolder left alone or out of reach is told as well.
std::vector<RecoveredFile> RecoverLeftovers(int FolderFd, StorageRules& Rules);
// The same, with what the storage allows worked out here.
std::vector<RecoveredFile> RecoverLeftovers(int FolderFd);
