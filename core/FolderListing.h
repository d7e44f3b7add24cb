#pragma once

#include "FindFiles.h"

#include <string>

// The folder listing the scan uses; tests see through it which path is listed.
class FolderListing {
public:
    virtual ~FolderListing() = default;
    virtual int FindFirst(const std::string& Path, int Attr, TSearchRec& F) {
        return ::FindFirst(Path, Attr, F);
    }
    virtual int FindNext(TSearchRec& F) { return ::FindNext(F); }
    virtual void FindClose(TSearchRec& F) { ::FindClose(F); }
};
