/*
 * Walks one folder step by step over opendir and readdir. FindFirst splits the path, opens the
 * folder and hands over to FindNext, which skips entries until one passes both the type test and
 * the mask. The open folder stays in the TSearchRec until FindClose or the destructor closes it.
 */
#include "FindFiles.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

bool IsListedFile(DIR* Folder, const dirent& Entry) {
    if (Entry.d_name[0] == '.')
        return false;
    if (Entry.d_type == DT_REG)
        return true;
    if (Entry.d_type != DT_LNK && Entry.d_type != DT_UNKNOWN)
        return false;
    // A link, or a file system that does not say: look at what the name leads to.
    struct stat status {};
    if (fstatat(dirfd(Folder), Entry.d_name, &status, 0) != 0)
        return false;
    return S_ISREG(status.st_mode);
}

bool MatchesMask(const std::string& Mask, const char* Name) {
    return Mask == "*.*" || fnmatch(Mask.c_str(), Name, FNM_PERIOD) == 0;
}

} // namespace

TSearchRec::~TSearchRec() {
    FindClose(*this);
}

int FindFirst(const std::string& Path, int /*Attr: only plain files are ever listed*/,
              TSearchRec& F) {
    // A record used again gives up its earlier folder first; otherwise that handle would leak.
    FindClose(F);
    const std::string::size_type slash = Path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : Path.substr(0, slash + 1);
    F.Mask = slash == std::string::npos ? Path : Path.substr(slash + 1);
    F.FindHandle = opendir(folder.c_str());
    if (F.FindHandle == nullptr)
        return errno;
    const int result = FindNext(F);
    if (result != 0)
        FindClose(F);
    return result;
}

int FindNext(TSearchRec& F) {
    if (F.FindHandle == nullptr)
        return EBADF;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent* entry = readdir(F.FindHandle);
        if (entry == nullptr)
            return errno != 0 ? errno : ENOENT;
        if (IsListedFile(F.FindHandle, *entry) && MatchesMask(F.Mask, entry->d_name)) {
            F.Name = entry->d_name;
            return 0;
        }
    }
}

void FindClose(TSearchRec& F) {
    if (F.FindHandle != nullptr) {
        closedir(F.FindHandle);
        F.FindHandle = nullptr;
    }
}
