#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& Name) const { return m_path + "/" + Name; }

    // Writes Content to Name, replacing it; returns the full path.
    std::string Write(const std::string& Name, const std::string& Content) const;

private:
    std::string m_path;
};

// The removal tests' pair: A, the file kept, and B, its copy, both holding "same".
void SameAB(TempFolder& Folder);

std::string ReadWholeFile(const std::string& Path);
// Saves Content as a new file under Name in Folder, as sync clients and most editors save: written
// beside it under a hidden name, then renamed onto Name.
void SaveAsNewFile(const std::string& Folder, const std::string& Name, const std::string& Content);
// Writes Content over the file in place, as an editor that keeps the inode does, and puts its
// access and modification times back: only its change time tells.
void RewriteKeepingTimes(const std::string& Path, const std::string& Content);
bool Exists(const std::string& Path);
// Every name in Folder, hidden ones too, in name order.
std::vector<std::string> AllNamesIn(const std::string& Folder);
// Name -> content of every regular file in Folder, hidden ones too.
std::map<std::string, std::string> FilesIn(const std::string& Folder);
// Every distinct content held by a regular file of Folder, under any name.
std::set<std::string> ContentsIn(const std::string& Folder);
// The names in Folder that begin with ".", in name order: what a user does not see.
std::vector<std::string> HiddenNamesIn(const std::string& Folder);
// True once nothing in Folder is hidden: a share may remove a folder a moment after it said so,
// once the last of its handles there closes.
bool NothingStaysHiddenIn(const std::string& Folder);
// The hidden names of Folder, with what each hidden folder holds, for a failure's message.
std::string HiddenListing(const std::string& Folder);
// Name -> content of every regular file in Folder that a user sees.
std::map<std::string, std::string> VisibleFilesIn(const std::string& Folder);
// Every distinct content held by a regular file of Folder under a visible name.
std::set<std::string> VisibleContentsIn(const std::string& Folder);
