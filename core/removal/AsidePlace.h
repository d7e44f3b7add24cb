#pragma once

#include <string>

// Where a copy waits for its last checks: a name in the pass's private subfolder, or, where no
// subfolder can be made for lack of room, a hidden name of the folder itself.
struct AsidePlace {
    int FolderFd = -1; // the subfolder's descriptor, or the folder's
    std::string Name;  // the copy's name there
    std::string Shown; // where it is, as seen from the folder: ".vostrane-en-cours-…/B"
};
