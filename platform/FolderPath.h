#pragma once

#include <string>

// The folder a chosen path names: an empty path is the root, as an empty folder path lists the
// root.
std::string FolderOrRoot(const std::string& Path);

// The path as a full path: the current folder in front of a relative name, "." and ".." folded,
// repeated separators merged. Purely lexical: links are not resolved.
std::string FullPath(const std::string& Path);
