// The storages of the tests break their own rules as real ones do: each fault of the tests' own
// server shown through its mount with plain system calls, and the same facts on the real storage
// it mirrors where this machine can make it (fusefat, a full exFAT card, smbnetfs).
#include "tests/support/Eventually.h"
#include "tests/support/FuseMount.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestStorage.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The errno a call left, 0 when it succeeded.
int ErrorOf(int Result) {
    return Result < 0 ? errno : 0;
}

int Create(const std::string& Path) {
    const int fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0)
        close(fd);
    return ErrorOf(fd);
}

int Stat(const std::string& Path) {
    struct stat status {};
    return ErrorOf(lstat(Path.c_str(), &status));
}

int Append(const std::string& Path, const std::string& Content) {
    const int fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    const int result = ErrorOf(static_cast<int>(write(fd, Content.data(), Content.size())));
    close(fd);
    return result;
}

int Rename(const std::string& From, const std::string& To, unsigned int Flags = 0) {
    return ErrorOf(renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), Flags));
}

int ListingError(const std::string& Folder) {
    DIR* listing = opendir(Folder.c_str());
    if (listing == nullptr)
        return errno;
    closedir(listing);
    return 0;
}

unsigned long FreeClusters(const std::string& Path) {
    struct statvfs status {};
    return statvfs(Path.c_str(), &status) == 0 ? status.f_bavail : ~0UL;
}

// The tests' server with Options over a fresh backing folder, and a second client of the same
// folder, as another machine.
struct Server {
    explicit Server(const std::vector<std::string>& Options)
        : fs(std::make_unique<FuseMount>(backing, mount, Options)),
          other(std::make_unique<FuseMount>(backing, otherMount, Options)) {}
    TempFolder work;
    std::string backing = MadeFolder(work / "backing");
    std::string mount = MadeFolder(work / "mount");
    std::string otherMount = MadeFolder(work / "other");
    std::unique_ptr<FuseMount> fs, other;

    static std::string MadeFolder(const std::string& Path) {
        mkdir(Path.c_str(), 0755);
        return Path;
    }
};

// A rename the server refuses, and whether the source is still there after it.
struct RefusedRename {
    const char* name;
    std::vector<std::string> options;
    std::string target;
    bool folderFull; // every entry of the folder's cluster taken first, on a card with no room
    int error;
    bool sourceStays;
};

class ServerRefusingARename : public ::testing::TestWithParam<RefusedRename> {};

TEST_P(ServerRefusingARename, AnswersTheErrorAndKeepsOrDropsTheSource) {
    const RefusedRename& refused = GetParam();
    Server server(refused.options);
    SKIP_UNLESS_MOUNTED(*server.fs);
    const std::string photo = server.backing + "/B";
    for (int i = 0; refused.folderFull && Create(server.mount + "/f" + std::to_string(i)) == 0; ++i)
        ASSERT_LT(i, 1000) << "the folder's names never ran out";
    ASSERT_EQ(Append(photo, "photo"), 0);
    EXPECT_EQ(Rename(server.mount + "/B", server.mount + "/" + refused.target), refused.error);
    EXPECT_EQ(Exists(photo), refused.sourceStays);
    EXPECT_FALSE(Exists(server.backing + "/" + refused.target));
}

std::string RefusedRenameName(const ::testing::TestParamInfo<RefusedRename>& Info) {
    return Info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Server, ServerRefusingARename,
    ::testing::Values(
        RefusedRename{"NonAsciiKept", {"--refuse-non-ascii"}, "B (conservé 1)", false, EPERM, true},
        RefusedRename{"NonAsciiDropped",
                      {"--refuse-non-ascii", "--refused-rename-drops-source"},
                      "B (conservé 1)",
                      false,
                      EPERM,
                      false},
        // The kernel looks the new name up first: the lookup fails, and no rename is asked.
        RefusedRename{"LongNameAtItsLookup",
                      {"--longest-name", "20", "--refused-rename-drops-source"},
                      std::string(21, 'x'),
                      false,
                      EIO,
                      true},
        RefusedRename{"NoRoomKept", {"--room", "0"}, "C", true, ENOSPC, true},
        RefusedRename{"NoRoomDropped",
                      {"--room", "0", "--refused-rename-drops-source"},
                      "C",
                      true,
                      ENOSPC,
                      false}),
    RefusedRenameName);

// A call that makes an entry, by its name.
struct Making {
    const char* call;
    std::function<int(const std::string& Folder, const std::string& Name)> make;
};

const std::vector<Making>& Makings() {
    static const std::vector<Making> makings = {
        {"create", [](const std::string& Folder,
                      const std::string& Name) { return Create(Folder + "/" + Name); }},
        {"mkdir",
         [](const std::string& Folder, const std::string& Name) {
             return ErrorOf(mkdir((Folder + "/" + Name).c_str(), 0755));
         }},
        {"rename onto",
         [](const std::string& Folder, const std::string& Name) {
             static int sources = 0;
             const std::string source = Folder + "/source-" + std::to_string(++sources);
             return Create(source) != 0 ? -1 : Rename(source, Folder + "/" + Name);
         }},
    };
    return makings;
}

TEST(Server, RefusingNonAsciiRefusesEveryWayOfMakingSuchANameButServesTheCamerasOnes) {
    Server server({"--refuse-non-ascii"});
    SKIP_UNLESS_MOUNTED(*server.fs);
    for (const Making& making : Makings()) {
        EXPECT_EQ(making.make(server.mount, std::string("été ") + making.call), EPERM)
            << making.call;
        EXPECT_EQ(making.make(server.mount, std::string("ete ") + making.call), 0) << making.call;
    }
    ASSERT_EQ(Append(server.backing + "/Été.jpg", "photo"), 0);
    EXPECT_EQ(ReadWholeFile(server.mount + "/Été.jpg"), "photo");
    EXPECT_EQ(Rename(server.mount + "/Été.jpg", server.mount + "/Ete.jpg"), 0);
}

// While one client saves a new version of T by a replacing rename, another machine watches T;
// the moment T is missing, it puts a file back onto the free name, as a recovery does, asking
// not to replace. Where the server removes the target before it renames, T is free for a while,
// and what the second machine put there is then replaced: lost, though both renames succeeded.
struct ReplacingRace {
    bool nameSeenFree = false;
    bool putBackLost = false;
};

// One race on the name T<Try>: Saver saves a new version by a replacing rename, Watcher puts a
// file back the moment the name is free; Backing is the folder as the server holds it.
ReplacingRace RaceOnce(const std::string& Backing, const std::string& Saver,
                       const std::string& Watcher, int Try) {
    const std::string target = "T" + std::to_string(Try);
    EXPECT_EQ(Append(Backing + "/" + target, "old"), 0);
    EXPECT_EQ(Append(Backing + "/new" + target, "new version " + target), 0);
    EXPECT_EQ(Append(Backing + "/back" + target, "put back " + target), 0);
    std::atomic<bool> saved{false};
    std::thread saving([&] {
        EXPECT_EQ(Rename(Saver + "/new" + target, Saver + "/" + target), 0);
        saved = true;
    });
    ReplacingRace race;
    while (!saved && !race.nameSeenFree)
        race.nameSeenFree = Stat(Watcher + "/" + target) == ENOENT;
    const bool putBack = race.nameSeenFree && Rename(Watcher + "/back" + target,
                                                     Watcher + "/" + target, RENAME_NOREPLACE) == 0;
    saving.join();
    race.putBackLost = putBack && ContentsIn(Backing).count("put back " + target) == 0;
    return race;
}

// How many of ten races saw the name free, and lost the file put back.
std::pair<int, int> RaceTenTimes(const std::string& Backing, const std::string& Saver,
                                 const std::string& Watcher) {
    int seenFree = 0, lost = 0;
    for (int run = 0; run < 10; ++run) {
        const ReplacingRace race = RaceOnce(Backing, Saver, Watcher, run);
        seenFree += race.nameSeenFree ? 1 : 0;
        lost += race.putBackLost ? 1 : 0;
    }
    return {seenFree, lost};
}

class ServerReplacing : public ::testing::TestWithParam<bool> {};

TEST_P(ServerReplacing, ByRemovalLeavesTheNameFreeAndLosesWhatIsPutThere) {
    const bool byRemoval = GetParam();
    Server server(byRemoval ? std::vector<std::string>{"--replace-by-removal"}
                            : std::vector<std::string>{});
    SKIP_UNLESS_MOUNTED(*server.fs);
    SKIP_UNLESS_MOUNTED(*server.other);
    const auto [seenFree, lost] = RaceTenTimes(server.backing, server.mount, server.otherMount);
    if (byRemoval) {
        EXPECT_GT(seenFree, 0);
        EXPECT_GT(lost, 0) << "the file put back onto the free name was never lost";
    } else {
        EXPECT_EQ(seenFree, 0);
        EXPECT_EQ(lost, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Server, ServerReplacing, ::testing::Bool(),
                         [](const auto& Info) { return Info.param ? "ByRemoval" : "Atomically"; });

// Three clusters: a photo of 5000 bytes takes two, a folder one; then the card is full.
TEST(Server, WithLittleRoomRefusesFoldersAndDataButTakesEmptyFilesAndGivesRoomBack) {
    Server server({"--room", "12288"});
    SKIP_UNLESS_MOUNTED(*server.fs);
    EXPECT_EQ(FreeClusters(server.mount), 3u);
    ASSERT_EQ(Append(server.mount + "/photo", std::string(5000, 'p')), 0);
    EXPECT_EQ(FreeClusters(server.mount), 1u);
    EXPECT_EQ(ErrorOf(mkdir((server.mount + "/a").c_str(), 0755)), 0);
    EXPECT_EQ(FreeClusters(server.mount), 0u);
    EXPECT_EQ(ErrorOf(mkdir((server.mount + "/b").c_str(), 0755)), ENOSPC);
    EXPECT_EQ(Append(server.mount + "/more", "x"), ENOSPC);
    EXPECT_EQ(Create(server.mount + "/empty"), 0);
    EXPECT_EQ(ErrorOf(unlink((server.mount + "/photo").c_str())), 0);
    EXPECT_EQ(FreeClusters(server.mount), 2u);
    EXPECT_EQ(ErrorOf(mkdir((server.mount + "/b").c_str(), 0755)), 0);
}

// Names of two bytes take two entries each: 64 of them fill the folder's one cluster.
TEST(Server, WithNoRoomTakesEmptyFilesUntilTheFoldersEntriesRunOut) {
    Server server({"--room", "0"});
    SKIP_UNLESS_MOUNTED(*server.fs);
    for (int i = 10; i < 74; ++i)
        ASSERT_EQ(Create(server.mount + "/" + std::to_string(i)), 0) << i;
    EXPECT_EQ(Create(server.mount + "/xx"), ENOSPC);
    ASSERT_EQ(ErrorOf(unlink((server.mount + "/10").c_str())), 0);
    EXPECT_EQ(Create(server.mount + "/xx"), 0);
}

// The calls a test makes in turn, and what each answers.
struct Step {
    const char* call;
    std::function<int(const std::string& Mount)> make;
    int error;
};

int MakeFolder(const std::string& Path) {
    return ErrorOf(mkdir(Path.c_str(), 0755));
}

struct Vanishing {
    const char* name;
    std::vector<std::string> options;
    std::vector<Step> steps;
};

class ServerVanishing : public ::testing::TestWithParam<Vanishing> {};

// The last call counted is made but never answered; every later call meets a dead mount.
TEST_P(ServerVanishing, EndsAtItsCountAndEveryLaterCallFailsAsACardPulledOut) {
    const Vanishing& vanishing = GetParam();
    Server server(vanishing.options);
    SKIP_UNLESS_MOUNTED(*server.fs);
    for (const Step& step : vanishing.steps)
        EXPECT_EQ(step.make(server.mount), step.error) << step.call;
    // The server ends on its own a moment after the call it does not answer.
    EXPECT_TRUE(Eventually([&] { return server.fs->ServerGone(); }));
    EXPECT_TRUE(Exists(server.backing + "/d2")) << "the last call was not made";
}

const std::vector<Step> kVanishingSteps = {
    {"mkdir d1", [](const std::string& Mount) { return MakeFolder(Mount + "/d1"); }, 0},
    {"create f1", [](const std::string& Mount) { return Create(Mount + "/f1"); }, 0},
    {"mkdir d2", [](const std::string& Mount) { return MakeFolder(Mount + "/d2"); }, ECONNABORTED},
    {"stat d1", [](const std::string& Mount) { return Stat(Mount + "/d1"); }, ENOTCONN},
    {"create f2", [](const std::string& Mount) { return Create(Mount + "/f2"); }, ENOTCONN},
    {"statfs",
     [](const std::string& Mount) {
         struct statvfs status {};
         return ErrorOf(statvfs(Mount.c_str(), &status));
     },
     ENOTCONN},
};

INSTANTIATE_TEST_SUITE_P(
    Server, ServerVanishing,
    ::testing::Values(Vanishing{"AfterTwoFolders", {"--vanish-after", "2:mkdir"}, kVanishingSteps},
                      Vanishing{"AfterThreeChanges", {"--vanish-after", "3"}, kVanishingSteps}),
    [](const auto& Info) { return std::string(Info.param.name); });

TEST(Server, WithAShortestLongestNameFailsLongerNamesWithEioWhileClaimingFourThousand) {
    Server server({"--longest-name", "255"});
    SKIP_UNLESS_MOUNTED(*server.fs);
    struct statvfs status {};
    ASSERT_EQ(statvfs(server.mount.c_str(), &status), 0);
    EXPECT_EQ(status.f_namemax, 4096u);
    EXPECT_EQ(pathconf(server.mount.c_str(), _PC_NAME_MAX), 4096);
    for (const Making& making : Makings()) {
        EXPECT_EQ(making.make(server.mount, std::string(256, 'l')), EIO) << making.call;
        const std::string longest = std::string(253, 'l') + making.call[0] + making.call[1];
        EXPECT_EQ(making.make(server.mount, longest), 0) << making.call;
    }
    EXPECT_EQ(Stat(server.mount + "/" + std::string(300, 's')), EIO);
}

// smbnetfs's connection is out for a while after a long name: calls by name fail, an open file
// reads on.
TEST(Server, WithAnOutageAfterALongNameFailsCallsByNameForAWhileButReadsOpenFiles) {
    Server server({"--longest-name", "255:400"});
    SKIP_UNLESS_MOUNTED(*server.fs);
    ASSERT_EQ(Append(server.backing + "/A", "photo"), 0);
    const int fd = open((server.mount + "/A").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Create(server.mount + "/" + std::string(256, 'l')), EIO);
    EXPECT_EQ(Stat(server.mount + "/A"), EIO);
    EXPECT_EQ(Create(server.mount + "/B"), EIO);
    char bytes[5] = {};
    EXPECT_EQ(pread(fd, bytes, sizeof bytes, 0), 5);
    close(fd);
    EXPECT_TRUE(Eventually([&] { return Stat(server.mount + "/A") == 0; }));
    EXPECT_EQ(Create(server.mount + "/B"), 0);
}

class ServerRenamingAFolder : public ::testing::TestWithParam<bool> {};

TEST_P(ServerRenamingAFolder, EmptyingItLosesItsFiles) {
    const bool empties = GetParam();
    Server server(empties ? std::vector<std::string>{"--renames-empty-folders"}
                          : std::vector<std::string>{});
    SKIP_UNLESS_MOUNTED(*server.fs);
    ASSERT_EQ(MakeFolder(server.mount + "/B"), 0);
    ASSERT_EQ(Append(server.mount + "/B/x", "inner"), 0);
    ASSERT_EQ(Rename(server.mount + "/B", server.mount + "/.aside"), 0);
    EXPECT_EQ(FilesIn(server.mount + "/.aside"),
              empties ? (std::map<std::string, std::string>{})
                      : (std::map<std::string, std::string>{{"x", "inner"}}));
}

INSTANTIATE_TEST_SUITE_P(Server, ServerRenamingAFolder, ::testing::Bool(),
                         [](const auto& Info) { return Info.param ? "Emptying" : "Whole"; });

std::string KindName(const ::testing::TestParamInfo<TestStorage::Kind>& Info) {
    return TestStorage::NameOf(Info.param);
}

// fusefat and the tests' server behaving as it does.
class LikeFusefat : public ::testing::TestWithParam<TestStorage::Kind> {};

// A photo named by the camera with an accent, set aside under its own name as the removal does:
// refused, and gone.
TEST_P(LikeFusefat, APhotoNamedBeyondAsciiMovedIntoASubfolderIsRefusedAndLost) {
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    storage.WriteAsCamera("Été.jpg", "photo");
    ASSERT_EQ(ReadWholeFile(storage / "Été.jpg"), "photo");
    ASSERT_EQ(MakeFolder(storage / ".aside"), 0);
    EXPECT_EQ(Rename(storage / "Été.jpg", storage / ".aside/Été.jpg"), EPERM);
    EXPECT_EQ(ContentsIn(storage.Path()), std::set<std::string>{});
    EXPECT_EQ(ContentsIn(storage / ".aside"), std::set<std::string>{});
}

// The name a copy goes back under when its own is taken.
TEST_P(LikeFusefat, ARenameOntoANameBeyondAsciiIsRefusedAndDropsItsSource) {
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    storage.Write("B", "photo");
    EXPECT_EQ(Rename(storage / "B", storage / "B (conservé 1)"), EPERM);
    EXPECT_EQ(Create(storage / "B (conservé 1)"), EPERM);
    EXPECT_EQ(ContentsIn(storage.Path()), std::set<std::string>{});
}

TEST_P(LikeFusefat, AFolderRenamedArrivesEmpty) {
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    ASSERT_EQ(MakeFolder(storage / "B"), 0);
    storage.Write("B/x", "inner");
    ASSERT_EQ(Rename(storage / "B", storage / "C"), 0);
    EXPECT_EQ(AllNamesIn(storage / "C"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Storage, LikeFusefat,
                         ::testing::Values(TestStorage::Kind::Fat,
                                           TestStorage::Kind::ServerLikeFusefat),
                         KindName);

class FullCard : public ::testing::TestWithParam<TestStorage::Kind> {};

TEST_P(FullCard, RefusesFoldersAndDataTakesEmptyFilesAndGivesRoomForARemovedPhoto) {
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    storage.Write("A", std::string(64 * 1024, 'a'));
    EXPECT_EQ(MakeFolder(storage / ".aside"), ENOSPC);
    EXPECT_EQ(Append(storage / "new", "data"), ENOSPC);
    EXPECT_EQ(Create(storage / "empty"), 0);
    ASSERT_EQ(ErrorOf(unlink((storage / "A").c_str())), 0);
    EXPECT_EQ(MakeFolder(storage / ".aside"), 0);
    storage.Fill();
    EXPECT_EQ(MakeFolder(storage / ".other"), ENOSPC);
}

INSTANTIATE_TEST_SUITE_P(Storage, FullCard,
                         ::testing::Values(TestStorage::Kind::FullExfat,
                                           TestStorage::Kind::FullServer),
                         KindName);

// smbnetfs and the tests' server behaving as it does.
class LikeSmbnetfs : public ::testing::TestWithParam<TestStorage::Kind> {};

TEST_P(LikeSmbnetfs, ClaimsNamesOfFourThousandBytesTakes255AndFailsLongerOnesWithEio) {
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    EXPECT_EQ(pathconf(storage.Path().c_str(), _PC_NAME_MAX), 4096);
    EXPECT_EQ(Create(storage / std::string(255, 'l')), 0);
    storage.Write("A", "photo");
    EXPECT_EQ(Create(storage / std::string(256, 'l')), EIO);
    EXPECT_EQ(Stat(storage / "A"), EIO) << "the mount is out for a while after a long name";
    EXPECT_EQ(Stat(storage.OtherMachinePath() + "/A"), 0) << "another machine's mount is not";
    EXPECT_TRUE(Eventually([&] { return Stat(storage / "A") == 0; }));
}

TEST_P(LikeSmbnetfs, ServesThreeMachines) {
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    ASSERT_EQ(storage.OtherMachinePaths().size(), 2u);
    storage.Write("A", "photo");
    for (const std::string& machine : storage.OtherMachinePaths())
        EXPECT_EQ(ReadWholeFile(machine + "/A"), "photo") << machine;
}

// Watched on the server's folder: through another smbnetfs mount, a look takes longer than the
// name stays free.
TEST_P(LikeSmbnetfs, AReplacingRenameLeavesTheNameFreeAndWhatIsPutThereIsLost) {
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    const auto [seenFree, lost] =
        RaceTenTimes(storage.ServerPath(), storage.Path(), storage.ServerPath());
    EXPECT_GT(seenFree, 0);
    EXPECT_GT(lost, 0) << "the file put back onto the free name was never lost";
}

INSTANTIATE_TEST_SUITE_P(Storage, LikeSmbnetfs,
                         ::testing::Values(TestStorage::Kind::Smb,
                                           TestStorage::Kind::ServerLikeSmbnetfs),
                         KindName);

// The vanishing kind: its first rename is made, and the card is pulled out before it answers.
TEST(VanishingServer, PulledOutAtItsFirstRenameIsBackWithTheRenameDoneOnceTheTestLooks) {
    TestStorage storage(TestStorage::Kind::VanishingServer);
    SKIP_UNLESS_READY(storage);
    const std::string card = storage.Path();
    storage.Write("B", "photo");
    ASSERT_EQ(MakeFolder(card + "/.aside"), 0);
    EXPECT_EQ(Rename(card + "/B", card + "/.aside/B"), ECONNABORTED);
    EXPECT_EQ(Stat(card + "/.aside"), ENOTCONN);
    EXPECT_EQ(FilesIn(storage / ".aside"), (std::map<std::string, std::string>{{"B", "photo"}}));
    EXPECT_EQ(Rename(card + "/.aside/B", card + "/B"), 0) << "the card put back vanished again";
}

TEST(PulledOutCard, FailsEveryCallWithEnotconnUntilPluggedBackIn) {
    TestStorage storage(TestStorage::Kind::ServerLikeFusefat);
    SKIP_UNLESS_READY(storage);
    storage.Write("A", "photo");
    storage.PullOut();
    EXPECT_EQ(Stat(storage / "A"), ENOTCONN);
    EXPECT_EQ(Create(storage / "B"), ENOTCONN);
    EXPECT_EQ(MakeFolder(storage / "C"), ENOTCONN);
    EXPECT_EQ(ListingError(storage.Path()), ENOTCONN);
    storage.PlugBackIn();
    EXPECT_EQ(FilesIn(storage.Path()), (std::map<std::string, std::string>{{"A", "photo"}}));
}

} // namespace
