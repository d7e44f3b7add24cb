#pragma once

#include <stdexcept>
#include <string>

// The folder of a removal pass is gone, cannot be opened, or is not the one the scan listed:
// nothing is removed.
class FolderChangedError : public std::runtime_error {
public:
    enum class Why { Gone, Unreadable, Replaced };
    // ErrorCode: the errno of a folder gone or unreadable.
    FolderChangedError(Why Reason, const std::string& Folder, int ErrorCode = 0);

    Why Reason() const { return m_reason; }
    // As chosen; the empty path is the root.
    const std::string& Folder() const { return m_folder; }
    int ErrorCode() const { return m_errorCode; }

private:
    Why m_reason;
    std::string m_folder;
    int m_errorCode;
};
