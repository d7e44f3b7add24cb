#include "ScanState.h"

std::string dir;
TStringList* DirList = nullptr;
TStringList* md5list = nullptr;

namespace {

// Module start-up and shut-down: lists made before main() and released after it returns,
// once the window is gone.
struct ScanStateLifetime {
    ScanStateLifetime() {
        DirList = new TStringList;
        md5list = new TStringList;
    }
    ~ScanStateLifetime() {
        delete DirList;
        DirList = nullptr;
        delete md5list;
        md5list = nullptr;
        dir.clear();
    }
} scanStateLifetime;

} // namespace
