#pragma once

#include "RemovalOutcome.h"

#include <string>

class LongJobRunner;
class RemovalFolder;

// Removes a surplus copy only when, at that moment, the copy that is kept still exists, is not
// the same underlying file, and holds exactly the same bytes: the last copy of any content is
// never lost, whatever happened since the scan.
class DuplicateRemover {
public:
    DuplicateRemover(RemovalFolder& Folder, LongJobRunner& LongJobs)
        : m_folder(Folder), m_longJobs(LongJobs) {}

    // One attempt on entry Name, whose group keeps KeptName. Never raises for a file-system
    // failure.
    RemovalOutcome Attempt(const std::string& Name, const std::string& KeptName);

private:
    RemovalOutcome VerifyAndRemove(const std::string& Name, const std::string& KeptName);

    RemovalFolder& m_folder;
    LongJobRunner& m_longJobs;
};
