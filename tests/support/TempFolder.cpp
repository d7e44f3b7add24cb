/*
 * Makes and clears a scratch folder, writes files the way different programs do, and reads back
 * what a folder holds. AllNamesIn is the base of the listing helpers: FilesIn adds the contents,
 * and the hidden and visible variants split on a leading dot. The writers throw when they fail,
 * whereas a folder that cannot be opened lists as empty, so an empty listing alone does not prove
 * that the folder is there.
 */
#include "tests/support/TempFolder.h"

#include "tests/support/Eventually.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset. mkdtemp requires the six X at the end and
    // replaces them.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vostrane-test-XXXXXX";
    // mkdtemp writes the final name into its argument, so it gets a writable copy with a
    // terminating zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = buffer.data();
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Read-only files inside must not stop the clean-up.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    // The overload with an error code reports a failure instead of throwing, which would end the
    // program if it left a destructor.
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::Write(const std::string& Name, const std::string& Content) const {
    const std::string path = *this / Name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(Content.data(), static_cast<std::streamsize>(Content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string ReadWholeFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void SaveAsNewFile(const std::string& Folder, const std::string& Name, const std::string& Content) {
    const std::string beside = Folder + "/." + Name + ".sync";
    const std::string path = Folder + "/" + Name;
    {
        // The block closes the stream, and so flushes it, before the rename; otherwise Name could
        // appear with part of its content still in the buffer.
        std::ofstream out(beside, std::ios::binary | std::ios::trunc);
        out.write(Content.data(), static_cast<std::streamsize>(Content.size()));
        if (!out)
            throw std::runtime_error("cannot write " + beside);
    }
    // Name now leads to the inode written beside it; a handle opened on the former file still sees
    // the former content.
    if (rename(beside.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot rename onto " + path);
}

void RewriteKeepingTimes(const std::string& Path, const std::string& Content) {
    const int fd = open(Path.c_str(), O_WRONLY | O_CLOEXEC);
    struct stat before {};
    // Each step runs only if those before it succeeded, and the times are read before the write
    // changes them. The cut at the end matters for shorter content: "xy" written over "same" would
    // otherwise leave "xyme".
    bool done =
        fd >= 0 && fstat(fd, &before) == 0 &&
        pwrite(fd, Content.data(), Content.size(), 0) == static_cast<ssize_t>(Content.size()) &&
        ftruncate(fd, static_cast<off_t>(Content.size())) == 0;
    if (done) {
        const timespec times[2] = {before.st_atim, before.st_mtim};
        done = futimens(fd, times) == 0;
    }
    if (fd >= 0)
        close(fd);
    if (!done)
        throw std::runtime_error("cannot rewrite " + Path);
}

bool Exists(const std::string& Path) {
    struct stat status {};
    // lstat does not follow links, so a symbolic link whose target is missing still exists here.
    return lstat(Path.c_str(), &status) == 0;
}

std::vector<std::string> AllNamesIn(const std::string& Folder) {
    std::vector<std::string> names;
    DIR* listing = opendir(Folder.c_str());
    if (listing == nullptr)
        return names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(listing);
    // readdir promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> FilesIn(const std::string& Folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : AllNamesIn(Folder)) {
        struct stat status {};
        const std::string path = Folder + "/" + name;
        // Links are not followed, so a symbolic link to a regular file is left out, as is an entry
        // that went away since the listing.
        if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            files[name] = ReadWholeFile(path);
    }
    return files;
}

// Equal contents fall together: in a folder that holds just the pair of SameAB, the set has the
// one element "same".
std::set<std::string> ContentsIn(const std::string& Folder) {
    std::set<std::string> contents;
    for (const auto& file : FilesIn(Folder))
        contents.insert(file.second);
    return contents;
}

void SameAB(TempFolder& Folder) {
    Folder.Write("A", "same");
    Folder.Write("B", "same");
}

std::vector<std::string> HiddenNamesIn(const std::string& Folder) {
    std::vector<std::string> hidden;
    for (const std::string& name : AllNamesIn(Folder))
        if (name[0] == '.')
            hidden.push_back(name);
    return hidden;
}

std::map<std::string, std::string> VisibleFilesIn(const std::string& Folder) {
    std::map<std::string, std::string> visible;
    for (const auto& [name, content] : FilesIn(Folder))
        if (name[0] != '.')
            visible[name] = content;
    return visible;
}

std::set<std::string> VisibleContentsIn(const std::string& Folder) {
    std::set<std::string> contents;
    for (const auto& file : VisibleFilesIn(Folder))
        contents.insert(file.second);
    return contents;
}

bool NothingStaysHiddenIn(const std::string& Folder) {
    // The folder is listed anew each time the condition is asked.
    return Eventually([&] { return HiddenNamesIn(Folder).empty(); });
}

// A hidden folder .a that holds 1 and 2, next to a hidden file .b, gives ".a { 1 2 }; .b; ".
std::string HiddenListing(const std::string& Folder) {
    std::string listing;
    for (const std::string& hidden : HiddenNamesIn(Folder)) {
        listing += hidden;
        if (std::filesystem::is_directory(Folder + "/" + hidden)) {
            listing += " {";
            for (const std::string& inside : AllNamesIn(Folder + "/" + hidden))
                listing += " " + inside;
            listing += " }";
        }
        listing += "; ";
    }
    return listing;
}
