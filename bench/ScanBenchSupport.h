#pragma once

#include <string>
#include <vector>

// The plain files of Folder, as the scan lists them.
std::vector<std::string> PlainFilesOf(const std::string& Folder);
// One md5sum process over Names, run inside Folder; its wall time in seconds.
double TimeMd5sum(const std::string& Folder, const std::vector<std::string>& Names);
