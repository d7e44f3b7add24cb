/*
 * Carries the reason, folder and failure separately; the message names only the folder.
 */
#include "core/removal/FolderChangedError.h"

FolderChangedError::FolderChangedError(Why Reason, const std::string& Folder, SystemError Error)
    : std::runtime_error("removal folder changed: " + Folder), m_reason(Reason), m_folder(Folder),
      m_error(Error) {}
