/*
 * Joins folder and subfolder into one message for what(), and keeps each for its accessor.
 */
#include "core/removal/AsideFolderTakenError.h"

AsideFolderTakenError::AsideFolderTakenError(const std::string& Folder,
                                             const std::string& Subfolder)
    : std::runtime_error("removal subfolder taken: " + Folder + "/" + Subfolder), m_folder(Folder),
      m_subfolder(Subfolder) {}
