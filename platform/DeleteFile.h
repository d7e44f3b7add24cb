#pragma once

#include <string>

// Removes the entry for good (a link, not its target). A write-protected file is refused and
// stays. True on success; raises nothing, retries nothing, changes no mode.
bool DeleteFile(const std::string& FileName);
