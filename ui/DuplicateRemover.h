#pragma once

#include <string>

class HelperThread;
class RemovalFolder;

// Removes a surplus copy only when, at that moment, the copy that is kept still exists, is not
// the same underlying file, and holds exactly the same bytes: the last copy of any content is
// never lost, whatever happened since the scan.
class DuplicateRemover {
public:
    DuplicateRemover(RemovalFolder& Folder, HelperThread& Helper)
        : m_folder(Folder), m_helper(Helper) {}

    // One attempt on entry Name, whose group keeps KeptName. Returns the line that tells what
    // happened beyond a plain removal (UTF-8, names as bytes), or "" when there is nothing to
    // say: removed, or already gone. Never raises for a file-system failure.
    std::string Attempt(const std::string& Name, const std::string& KeptName);

private:
    std::string VerifyAndRemove(const std::string& Name, const std::string& KeptName);

    RemovalFolder& m_folder;
    HelperThread& m_helper;
};
