#pragma once

#include "platform/SystemError.h"

#include <climits>
#include <cstddef>
#include <sys/stat.h>

#include <string>

// What the storage of a folder allows, as far as removing a copy safely goes: one value, worked
// out once from the file system's type, completed by names tried once in a folder of the
// program's own, and taught by what the storage answers as a pass goes. Every choice the removal
// and the recovery make about the storage reads it; docs/removal.md gives it storage by storage.
struct StorageRules {
    // What a file's number (st_ino) is.
    enum class Identity {
        Storage,     // the storage's own, for as long as the file lives
        Renumbered,  // the kernel's, given anew once it forgot the file (vfat, exfat)
        ClientNodes, // a FUSE or network client's nodes, which follow the names it knows: a name
                     // keeps its number when another client saves a new file under it
    };

    // Every write, rename and lock goes through this kernel.
    bool Local = false;
    // An intact read lease proves that nobody wrote to the file.
    bool LeasesProve = false;
    Identity Identities = Identity::ClientNodes;
    // A descriptor opened before a move still says what the moved name leads to after it.
    bool DescriptorsFollowMoves = false;
    // A rename stamps the moved entry's modification time (FAT through FUSE): the times then tell
    // nothing of what happened across the move.
    bool RenameStampsTimes = false;
    // A rename asked not to replace an entry never does.
    bool RenameFlagsHonoured = false;
    // A refused rename leaves its source where it was (fusefat drops it). Off local storages, a
    // rename goes onto an empty file of the program's own anyway; where this is false, a copy
    // goes back by a copy of its bytes, not by a rename.
    bool RefusedRenameKeepsSource = false;
    bool LinksWork = true;
    // A file that is open may be renamed (SMB servers refuse).
    bool OpenFilesRename = false;
    // Names with bytes beyond ASCII can be given (fusefat refuses them).
    bool TakesNonAsciiNames = true;
    // The longest name the folder really takes, in bytes (a server may claim more).
    size_t LongestName = NAME_MAX;
    bool NamesTried = false;

    // What the type of the file system of the folder open as FolderFd tells.
    static StorageRules Of(int FolderFd);

    // What the storage answered to a call, learned in this one place.
    enum class Call {
        Link,             // links refused: EPERM, EOPNOTSUPP, ENOSYS, EMLINK
        RenameWithFlags,  // flags refused: EINVAL
        RenameOpenFile,   // refused while open: EBUSY
        RenameMovedTimes, // a rename of the program's own moved the entry's modification time
        MakeName,         // an entry made under Name: a name beyond ASCII refused
    };
    void Learn(Call What, SystemError Error = {}, const std::string& Name = {});
    // Whether Name is one the folder takes, as far as is known.
    bool Takes(const std::string& Name) const;
    // Once, where nothing is known of the names the storage takes: empty files made and removed
    // in the folder open as OwnFolderFd, one of the program's own, whose names say what they are.
    void TryNames(int OwnFolderFd);
};

bool operator==(const StorageRules& Left, const StorageRules& Right);
// The empty files TryNames makes: nothing but the program ever saves under such a name, and
// such a file holds nothing.
bool IsNameTrial(const std::string& Name);
std::string TrialName(const std::string& Suffix);
// A trial a crash left behind, as Status shows it: empty, or the bytes of HasRoomForData's (a
// hidden name of the program's own that holds nothing of a user's).
bool IsLeftTrial(const std::string& Name, const struct stat& Status);
bool IsAscii(const std::string& Name);
// A failure that says the storage refused a name itself, not that it is taken.
bool RefusesTheName(SystemError Error);
// Whether the folder open as FolderFd takes data now: room for a folder and its parent's growth
// written to an empty file of the program's own, made and removed for the purpose. A full card
// refuses it; fusefat, asked to make a folder it has no room for, leaves a broken entry behind, so
// it is asked this first.
bool HasRoomForData(int FolderFd);
// A failure that says the storage is no longer there (a card pulled out, a server gone): not
// something another process did to a file.
bool StorageWentAway(SystemError Error);
