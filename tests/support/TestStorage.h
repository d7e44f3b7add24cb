#pragma once

#include "tests/support/ExitGuard.h"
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
        Local,     // the temporary folder's own file system
        Tmpfs,     // a tmpfs mounted for the test
        Xfs,       // a loop image
        Btrfs,     // a loop image
        Sshfs,     // an ssh server on 127.0.0.1, through sshfs
        Fat,       // a FAT image through FUSE (fusefat), as a memory card
        Exfat,     // an exFAT image through FUSE (exfat-fuse), as the larger cards
        FullExfat, // the same, full: a cluster of names left in the folder, no other room
        Smb,       // a samba server in a network of its own, through smbnetfs
        // The tests' own FUSE server over a local folder, behaving as the servers do:
        ServerWithoutRenameFlags, // NFS, sshfs, many FUSE servers
        ServerWithoutLinks,       // neither rename flags nor links
        ServerLikeFat,            // a rename stamps its time, no links, no rename flags
        ServerLikeSmb,            // an open file cannot be renamed, no links, flags ignored
        // fusefat's own faults besides: names beyond ASCII refused, a refused rename dropping
        // its source, a folder renamed arriving empty
        ServerLikeFusefat,
        // smbnetfs as it answers: an open file cannot be renamed, no links, rename flags refused,
        // client inode numbers, a replacing rename made by removing the target first, names
        // longer than 255 bytes failing with EIO (and the mount with them for three seconds)
        // while 4096 are claimed
        ServerLikeSmbnetfs,
        FullServer,      // a full card: no room for a folder or data, names while they fit
        VanishingServer, // a card pulled out right after the first rename, and put back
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
    // The folder as users reach it. On VanishingServer, once the server went, asking puts the
    // card back in first (PlugBackIn): the user plugs it back to look.
    const std::string& Path() const;
    std::string operator/(const std::string& Name) const { return Path() + "/" + Name; }
    // The same folder as its server holds it. Path() where there is none.
    const std::string& ServerPath() const { return m_serverPath; }
    // The same folder as another machine reaches it, through a mount of its own that shares no
    // lock or cache with Path()'s; empty where the storage serves one machine.
    const std::string& OtherMachinePath() const { return m_otherMachinePath; }
    // Every other machine's mount, two where the storage serves several machines, so that two
    // recoveries may run at once.
    std::vector<std::string> OtherMachinePaths() const;
    // Locks taken here reach every machine that uses the folder, and a lease sees every writer.
    bool IsLocal() const;

    // Writes Content to Name through Path(), replacing it; on a full card, as the camera did
    // when it filled it (WriteAsCamera).
    void Write(const std::string& Name, const std::string& Content) const;
    // Writes Content to Name as a camera or another system writes the storage, behind the
    // mount's back where it has one: into the server's folder, into a FAT image with mtools,
    // into the room a full exFAT card's filler makes for it; a name beyond ASCII is taken as
    // it is. Through Path() where the storage has no other way in.
    void WriteAsCamera(const std::string& Name, const std::string& Content) const;
    // Spends the room left: FullServer and FullExfat only.
    void Fill() const;
    // The card is pulled out: the tests' server is killed, and every call through the mount
    // fails with ENOTCONN until PlugBackIn(). The tests' server kinds only.
    void PullOut();
    // The card is put back: a fresh server mounted in its place, that vanishes no more.
    void PlugBackIn() const;
    // Sets the modification time of the entry Name to Seconds before now: a stand-in for minutes
    // passing at the storage.
    void Age(const std::string& Name, long Seconds) const;

private:
    void MountOtherMachines(const std::vector<std::string>& Options);

    Kind m_kind;
    TempFolder m_work;
    mutable std::unique_ptr<FuseMount> m_mount;
    std::vector<std::unique_ptr<FuseMount>> m_otherMachineMounts;
    bool m_scripted = false;
    // Stops a scripted storage should this process end without its destructors.
    std::unique_ptr<ExitGuard> m_stopGuard;
    std::string m_path;
    std::string m_serverPath;
    std::string m_otherMachinePath;
    std::string m_thirdMachinePath;
    std::string m_whyNot;
};

void PrintTo(TestStorage::Kind Which, std::ostream* Out);

#define SKIP_UNLESS_READY(Storage)                                                                 \
    if (!(Storage).Ready())                                                                        \
    GTEST_SKIP() << (Storage).WhyNot()
