#pragma once

#include "platform/SystemError.h"

#include <stdexcept>
#include <string>

// A removal pass ended early: the storage of its folder went away while it was at work (a card
// pulled out, a server gone or unreachable). A copy that was set aside stays there, on the
// storage, and the next scan of the folder puts it back.
class StorageGoneError : public std::runtime_error {
public:
    StorageGoneError(const std::string& Folder, SystemError Error);

    // As chosen; the empty path is the root.
    const std::string& Folder() const { return m_folder; }
    SystemError Error() const { return m_error; }

private:
    std::string m_folder;
    SystemError m_error;
};
