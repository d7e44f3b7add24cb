#pragma once

#include "core/removal/ContentComparison.h"
#include "core/removal/LinkTargets.h"
#include "core/removal/RemovalOutcome.h"

#include <string>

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
    // A failure that may say the storage went away is told so when the folder itself no longer
    // answers.
    RemovalOutcome AsTold(RemovalOutcome Outcome) const;

    RemovalFolder& m_folder;
    const LinkTargets& m_links;
    ComparisonBuffers m_buffers;
};
