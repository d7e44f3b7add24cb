#pragma once

#include <string>

// The name a copy takes in its folder while it is checked one last time before it goes: hidden
// from the scan, saying what it holds should a crash leave it behind, unique to this process
// (Counter tells one attempt from the next) and short whatever the copy's own name.
std::string PrivateCopyName(unsigned long Counter);

// A visible name derived from Name, for a copy that cannot go back under its own name because
// another file took it: "photo (conservé 2).jpg". Fits in NAME_MAX bytes; the part of Name
// before its extension is shortened when needed, never inside a UTF-8 sequence.
std::string KeptCopyName(const std::string& Name, int Counter);
