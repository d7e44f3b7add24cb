#pragma once

#include "core/removal/LinkTargets.h"
#include "core/removal/RemovalOutcome.h"

#include <sys/stat.h>

#include <optional>
#include <string>

class ReadOnlyFile;
class RemovalFolder;

// Removes a surplus copy only when, at that moment, the copy that is kept still exists, is not
// the same underlying file, and holds exactly the same bytes: the last copy of any content is
// never lost, whatever happened since the scan and whatever other processes do meanwhile.
class DuplicateRemover {
public:
    // Links: the listed links whose targets stay; Folder and Links must outlive the remover.
    explicit DuplicateRemover(RemovalFolder& Folder, const LinkTargets& Links = NoLinks())
        : m_folder(Folder), m_links(Links) {}

    // One attempt on entry Name, whose group keeps KeptName. Never raises for a file-system
    // failure. Reads both files whole: a long job, never for the window's thread.
    RemovalOutcome Attempt(const std::string& Name, const std::string& KeptName);

private:
    static const LinkTargets& NoLinks();
    RemovalOutcome VerifyAndRemove(const std::string& Name, const struct stat& Entry,
                                   const std::string& KeptName);
    // Why the copy, now set aside, must stay; nothing when it may be removed.
    std::optional<RemovalOutcome>
    ReasonToKeepMovedCopy(const std::string& Name, const struct stat& Entry, ReadOnlyFile& Copy,
                          const std::string& KeptName, ReadOnlyFile& KeptFile);
    // Back into the folder, under its own name or a visible one, with Why as the outcome.
    RemovalOutcome PutBack(const std::string& Name, RemovalOutcome Why);

    RemovalFolder& m_folder;
    const LinkTargets& m_links;
};
