#pragma once

#include "platform/SystemError.h"

#include <functional>
#include <string>

// How a scan lists the folder it opened; tests serve their own order through it.
class FolderLister {
public:
    virtual ~FolderLister() = default;
    // Hands each plain file of the folder open as FolderFd to Entry, in the file system's order,
    // until Entry returns false. A folder that cannot be read lists nothing. Returns why the
    // listing ended before the end of the folder, when a read of its entries failed: what was
    // handed on is then only part of the folder.
    virtual SystemError List(int FolderFd,
                             const std::function<bool(const std::string& Name)>& Entry);
};
