#pragma once

#include <string>

// The name as a full path: the current folder in front of a relative name, "." and ".." folded,
// repeated separators merged. Purely lexical: links are not resolved.
std::string ExpandFileName(const std::string& FileName);
