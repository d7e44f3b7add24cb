#include "platform/FileErrors.h"

#include "platform/FolderPath.h"

FileError::FileError(Action What, const std::string& Path, int ErrorCode)
    : std::runtime_error((What == Action::Open ? "open " : "read ") + FullPath(Path) + ": " +
                         std::to_string(ErrorCode)),
      m_action(What), m_path(FullPath(Path)), m_errorCode(ErrorCode) {}
