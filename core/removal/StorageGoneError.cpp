/*
 * Builds the message from the folder's path and keeps path and error.
 */
#include "core/removal/StorageGoneError.h"

StorageGoneError::StorageGoneError(const std::string& Folder, SystemError Error)
    : std::runtime_error("the storage of " + Folder + " went away"), m_folder(Folder),
      m_error(Error) {}
