#pragma once

#include "core/removal/AsidePlace.h"
#include "core/removal/RemovalOutcome.h"

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

class ComparisonBuffers;
class LinkTargets;
class ReadOnlyFile;
class RemovalFolder;
struct StorageRules;

// One attempt to remove the surplus copy Name, whose group keeps KeptName, in four steps that
// docs/removal.md tells: compare, set aside, check what is aside, then unlink or put back. Each
// step returns the copy's outcome when the attempt ends there, and nothing when it goes on.
class RemovalAttempt {
public:
    RemovalAttempt(RemovalFolder& Folder, const LinkTargets& Links, ComparisonBuffers& Buffers,
                   const std::string& Name, const std::string& KeptName);
    ~RemovalAttempt();
    RemovalAttempt(const RemovalAttempt&) = delete;
    RemovalAttempt& operator=(const RemovalAttempt&) = delete;

    // 1. Both files open, the copy neither another name of the kept file nor what a listed link
    // leads to, the kept entry no link, and both of the same size and bytes.
    std::optional<RemovalOutcome> Compare();
    // 2. The copy moved, if its name still leads to the entry compared, to a place of the pass's
    // own: whatever is saved under its name from now on cannot be what the unlink takes.
    std::optional<RemovalOutcome> SetAside();
    // 3. Why the copy must go back: nothing when what is aside is the copy compared and nothing
    // wrote to it, the kept file still holds the same bytes under its name, and the place aside
    // is still the pass's own.
    std::optional<RemovalOutcome> CheckAside();
    // 4. The copy unlinked where it is aside, or put back in the folder with Why as the outcome.
    RemovalOutcome Unlink();
    RemovalOutcome PutBack(RemovalOutcome Why);

private:
    std::optional<RemovalOutcome> LookAtEntry();
    std::optional<RemovalOutcome> OpenBoth();
    std::optional<RemovalOutcome> NeitherLinkNorSameFile();
    RemovalOutcome MoveFailure(SystemError Error, const AsidePlace& Intended);
    std::optional<RemovalOutcome> OpenAgainByName();
    std::optional<RemovalOutcome> BytesStillAgree();
    std::optional<RemovalOutcome> KeptFileStillTheOneCompared();
    std::optional<RemovalOutcome> LastLook();
    // The entry aside, Aside, is the one compared before the move, as far as its number tells.
    bool StillTheEntryCompared(const struct stat& Aside) const;
    // The kept file's name leads to the version first compared, as the storage has it now.
    bool KeptStillAsCompared();
    // The file lies on the folder's own storage, not on another reached through a link.
    bool OnFolderStorage(const ReadOnlyFile& File) const;

    RemovalFolder& m_folder;
    StorageRules& m_rules;
    const LinkTargets& m_links;
    ComparisonBuffers& m_buffers;
    const std::string& m_name;
    const std::string& m_keptName;
    struct stat m_entry {};        // the copy's entry, links not followed, when the attempt began
    struct stat m_keptCompared {}; // the kept file as first compared
    std::unique_ptr<ReadOnlyFile> m_copy;
    std::unique_ptr<ReadOnlyFile> m_kept;
    AsidePlace m_aside;
    bool m_byName = false;   // both files are opened again by name once the copy is aside
    bool m_reopened = false; // the copy was closed for the move and opened again aside
};
