#pragma once

#include <dirent.h>

#include <string>

// Listing attribute: plain files. Hidden entries, folders and special files are never listed.
constexpr int faArchive = 0x20;

struct TSearchRec {
    TSearchRec() = default;
    TSearchRec(const TSearchRec&) = delete;
    TSearchRec& operator=(const TSearchRec&) = delete;
    ~TSearchRec();

    std::string Name; // the entry's own name, bytes as the file system gives them
    DIR* FindHandle = nullptr;
    std::string Mask;
};

// Lists the folder part of Path (up to its last "/") for names matching the mask after it
// ("*.*" matches every name). Returns 0 with an entry in F, or non-zero when there is none.
// Listed: regular files, directly or through a link. Passed over: names that begin with ".",
// folders, links to folders, FIFOs, sockets, devices and dangling links.
int FindFirst(const std::string& Path, int Attr, TSearchRec& F);
int FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);
