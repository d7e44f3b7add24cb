#pragma once

#include <stdexcept>
#include <string>

// A removal pass ended early: the subfolder where it set copies aside for their last checks was
// taken, while the pass was at work, by another machine's recovery, which took the pass for an
// interrupted one (the pass's machine slept, or lost the storage, for more than the quiet time).
// What the pass had set aside is back in the folder or is put back by the next scan: nothing
// more goes.
class AsideFolderTakenError : public std::runtime_error {
public:
    AsideFolderTakenError(const std::string& Folder, const std::string& Subfolder);

    // As chosen; the empty path is the root.
    const std::string& Folder() const { return m_folder; }
    const std::string& Subfolder() const { return m_subfolder; }

private:
    std::string m_folder;
    std::string m_subfolder;
};
