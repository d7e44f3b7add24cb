#pragma once

#include "core/removal/LinkTargets.h"
#include "core/removal/RemovalOutcome.h"

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

class ReadOnlyFile;
class RemovalFolder;

// The blocks both files of an attempt are read into for comparing, made at the first use and kept
// for the attempts that follow.
class ComparisonBuffers {
public:
    char* Copy();
    char* Kept();

private:
    void Allocate();
    std::unique_ptr<char[]> m_bytes;
};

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
    // A move that failed; a server may have made it all the same.
    RemovalOutcome MoveFailure(const std::string& Name, const struct stat& Entry,
                               SystemError Error);
    // Why the copy, now set aside, must stay by what the files hold: their times, or their
    // bytes compared again; nothing when they still agree. Reopened: Copy was opened anew after
    // the move, so nothing of its state before the move carries over.
    std::optional<RemovalOutcome> ReasonInTheBytes(ReadOnlyFile& Copy, bool Reopened,
                                                   ReadOnlyFile& KeptFile);
    // Where the client knows files by their names, a descriptor reads the file it opened while
    // the name may lead to a new version saved since: the kept file opened now must be the
    // one compared first, by its size and times as the storage gives them.
    std::optional<RemovalOutcome> ReasonInTheKeptFileNow(const std::string& KeptName,
                                                         const struct stat& Compared);
    // The last look, closest to the unlink: the names still lead to the files compared, and
    // nothing seen wrote to them.
    std::optional<RemovalOutcome>
    ReasonInTheNames(const std::string& Name, const struct stat& Entry, const ReadOnlyFile& Copy,
                     const std::string& KeptName, const ReadOnlyFile& KeptFile);
    // Back into the folder, under its own name or a visible one, with Why as the outcome.
    RemovalOutcome PutBack(const std::string& Name, RemovalOutcome Why);

    RemovalFolder& m_folder;
    const LinkTargets& m_links;
    ComparisonBuffers m_buffers;
};
