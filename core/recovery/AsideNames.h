#pragma once

#include <climits>
#include <cstddef>
#include <string>

// The names a removal gives on disk. They are read back by the recovery of a later pass, so
// they are part of the removal's protocol, not words of the window.

// The private subfolder of one pass, where a copy waits for its last checks under its own name:
// hidden, saying only that a removal is in progress, and random, so that no other process can
// tell it in advance.
std::string PassFolderName();
bool IsPassFolderName(const std::string& Name);
// An empty folder that a pass at work makes and removes inside its subfolder now and then: the
// storage stamps the subfolder with its own clock, which machines that share the folder need
// not agree on.
const std::string& AtWorkMarkName();

// The hidden name under which earlier versions set a copy aside in the folder itself; what such
// a file held may never have been compared.
bool IsEarlierAsideName(const std::string& Name);
// The visible name a file left under such a name goes back to: its own name is lost.
std::string RecoveredName(const std::string& EarlierAsideName);

// A visible name derived from Name, for a copy that cannot go back under its own name because
// another file took it: "photo (conservé 2).jpg". Fits in LongestName bytes (the folder's
// NAME_MAX); the part of Name before its extension is shortened when needed, never inside a
// UTF-8 sequence.
std::string NumberedName(const std::string& Name, long Counter, size_t LongestName = NAME_MAX);
