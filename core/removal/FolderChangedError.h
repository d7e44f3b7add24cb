#pragma once

#include "platform/SystemError.h"

#include <stdexcept>
#include <string>

// The folder of a removal pass is gone, cannot be opened, or is not the one the scan listed:
// nothing is removed. Raised, since it ends the pass.
class FolderChangedError : public std::runtime_error {
public:
    enum class Why { Gone, Unreadable, Replaced };
    // Error: the failure that showed a folder gone or unreadable.
    FolderChangedError(Why Reason, const std::string& Folder, SystemError Error = {});

    Why Reason() const { return m_reason; }
    // As chosen; the empty path is the root.
    const std::string& Folder() const { return m_folder; }
    SystemError Error() const { return m_error; }

private:
    Why m_reason;
    std::string m_folder;
    SystemError m_error;
};
