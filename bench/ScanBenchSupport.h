#pragma once

#include "core/NameList.h"

#include <string>
#include <vector>

// The plain files of Folder, as the scan lists them, packed as the scan keeps them.
NameList PlainFilesOf(const std::string& Folder);
// md5sum over Names, run inside Folder, in as few processes one after the other as the argument
// limit allows; their wall time in seconds.
double TimeMd5sum(const std::string& Folder, const NameList& Names);
// Runs Arguments[0] with Arguments, no shell in between; false when it did not exit with 0.
bool RunProgram(const std::vector<std::string>& Arguments);
// The core's scan of Folder as the window starts it, telling no one; its wall time in seconds.
double TimeCoreScan(const std::string& Folder);
