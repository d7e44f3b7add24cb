#pragma once

#include "tests/support/FuseMount.h"
#include "tests/support/TempFolder.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// A folder, empty, on one of the file systems users keep their photos on, made for the test and
// undone after it. Where this machine cannot make the kind, Ready() is false and WhyNot() says
// why: the test skips with that message.
class TestStorage {
public:
    enum class Kind {
        Local, // the temporary folder's own file system
        Tmpfs, // a tmpfs mounted for the test
        Xfs,   // a loop image
        Btrfs, // a loop image
        Sshfs, // an ssh server on 127.0.0.1, through sshfs
        Fat,   // a FAT image through FUSE (fusefat), as a memory card
        Exfat, // an exFAT image through FUSE (exfat-fuse), as the larger cards
        Smb,   // a samba server in a network of its own, through smbnetfs
        // The tests' own FUSE server over a local folder, behaving as the servers do:
        ServerWithoutRenameFlags, // NFS, sshfs, many FUSE servers
        ServerWithoutLinks,       // neither rename flags nor links
        ServerLikeFat,            // a rename stamps its time, no links, no rename flags
        ServerLikeSmb,            // an open file cannot be renamed, no links, flags ignored
    };
    static const std::vector<Kind>& AllKinds();
    static std::string NameOf(Kind Which);

    explicit TestStorage(Kind Which);
    ~TestStorage();
    TestStorage(const TestStorage&) = delete;
    TestStorage& operator=(const TestStorage&) = delete;

    bool Ready() const { return m_whyNot.empty(); }
    const std::string& WhyNot() const { return m_whyNot; }
    Kind Which() const { return m_kind; }
    // The folder as users reach it.
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& Name) const { return m_path + "/" + Name; }
    // The same folder as its server holds it. Path() where there is none.
    const std::string& ServerPath() const { return m_serverPath; }
    // The same folder as another machine reaches it, through a mount of its own that shares no
    // lock or cache with Path()'s; empty where the storage serves one machine.
    const std::string& OtherMachinePath() const { return m_otherMachinePath; }
    // Locks taken here reach every machine that uses the folder, and a lease sees every writer.
    bool IsLocal() const;

    // Writes Content to Name through Path(), replacing it.
    void Write(const std::string& Name, const std::string& Content) const;
    // Sets the modification time of the entry Name to Seconds before now: a stand-in for minutes
    // passing at the storage.
    void Age(const std::string& Name, long Seconds) const;

private:
    Kind m_kind;
    TempFolder m_work;
    std::unique_ptr<FuseMount> m_mount;
    std::unique_ptr<FuseMount> m_otherMachineMount;
    bool m_scripted = false;
    std::string m_path;
    std::string m_serverPath;
    std::string m_otherMachinePath;
    std::string m_whyNot;
};

void PrintTo(TestStorage::Kind Which, std::ostream* Out);

#define SKIP_UNLESS_READY(Storage)                                                                 \
    if (!(Storage).Ready())                                                                        \
    GTEST_SKIP() << (Storage).WhyNot()
