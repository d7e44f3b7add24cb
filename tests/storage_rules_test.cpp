// What each storage of the suite allows, as the removal works it out and learns it, row for row
// as docs/removal.md gives it; and a leftover that two machines recover at the same moment.
#include "core/recovery/AsideNames.h"
#include "core/removal/DuplicateRemover.h"
#include "platform/StorageRules.h"

#include "tests/support/Command.h"
#include "tests/support/HookedFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestStorage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <future>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Kind = TestStorage::Kind;
using Identity = StorageRules::Identity;

std::string KindName(const ::testing::TestParamInfo<Kind>& Info) {
    return TestStorage::NameOf(Info.param);
}

// The row of docs/removal.md's table for each storage, once a pass has set a copy aside and put
// it back; none for a card pulled out, which teaches nothing.
std::optional<StorageRules> ExpectedRules(Kind Which) {
    StorageRules local;
    local.Local = local.LeasesProve = local.DescriptorsFollowMoves = true;
    local.RenameFlagsHonoured = local.RefusedRenameKeepsSource = local.OpenFilesRename = true;
    local.Identities = Identity::Storage;
    local.NamesTried = true;
    // Elsewhere, nothing refused is seen to drop its source but on fusefat.
    StorageRules elsewhere;
    elsewhere.NamesTried = true;
    elsewhere.RefusedRenameKeepsSource = true;
    switch (Which) {
    case Kind::Local:
    case Kind::Tmpfs:
    case Kind::Xfs:
    case Kind::Btrfs:
        return local;
    case Kind::Sshfs:
    case Kind::ServerWithoutRenameFlags:
        return elsewhere;
    case Kind::Fat:
        elsewhere.RenameStampsTimes = true;
        elsewhere.LinksWork = false;
        elsewhere.TakesNonAsciiNames = false;
        elsewhere.RefusedRenameKeepsSource = false;
        return elsewhere;
    case Kind::ServerLikeFat:
        elsewhere.RenameStampsTimes = true;
        elsewhere.LinksWork = false;
        return elsewhere;
    case Kind::ServerLikeFusefat:
        elsewhere.RenameStampsTimes = true;
        elsewhere.LinksWork = false;
        elsewhere.TakesNonAsciiNames = false;
        elsewhere.RefusedRenameKeepsSource = false;
        return elsewhere;
    case Kind::Exfat:
    case Kind::Smb:
    case Kind::ServerWithoutLinks:
    case Kind::ServerLikeSmb:
    case Kind::ServerLikeSmbnetfs:
        elsewhere.LinksWork = false;
        return elsewhere;
    // No subfolder can be made on a full card: the copy goes aside alone, and the names are
    // tried in the folder itself when it goes back.
    case Kind::FullExfat:
        elsewhere.LinksWork = false;
        return elsewhere;
    case Kind::FullServer:
        return elsewhere;
    case Kind::VanishingServer:
        break;
    }
    return std::nullopt;
}

std::string Described(const StorageRules& Rules) {
    std::ostringstream out;
    out << "local " << Rules.Local << ", leases prove " << Rules.LeasesProve << ", identity "
        << static_cast<int>(Rules.Identities) << ", descriptors follow moves "
        << Rules.DescriptorsFollowMoves << ", rename stamps times " << Rules.RenameStampsTimes
        << ", rename flags honoured " << Rules.RenameFlagsHonoured
        << ", refused rename keeps source " << Rules.RefusedRenameKeepsSource << ", links "
        << Rules.LinksWork << ", open files rename " << Rules.OpenFilesRename
        << ", non-ASCII names " << Rules.TakesNonAsciiNames << ", longest name "
        << Rules.LongestName << ", names tried " << Rules.NamesTried;
    return out.str();
}

class WhatTheStorageAllows : public ::testing::TestWithParam<Kind> {};

// The kept file changes once the copy is aside: the copy is set aside, compared again and put
// back, which teaches the pass all it asks of the storage.
TEST_P(WhatTheStorageAllows, IsItsRowOfTheTable) {
    const std::optional<StorageRules> expected = ExpectedRules(GetParam());
    if (!expected)
        GTEST_SKIP() << TestStorage::NameOf(GetParam()) << " is pulled out at its first move";
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    storage.Write("A", "same");
    storage.Write("B", "same");
    // Yesterday's photos: a rename that stamps its time shows.
    storage.Age("A", 86400);
    storage.Age("B", 86400);
    HookedFolder folder(storage.Path(), LeaseRequest::Skip);
    folder.AfterCopyMoved = [&] { storage.Write("A", "changed"); };
    const RemovalOutcome outcome = DuplicateRemover(folder).Attempt("B", "A");
    EXPECT_EQ(outcome.Result, RemovalResult::ChangedDuringCheck);
    EXPECT_EQ(Described(folder.Rules()), Described(*expected));
    EXPECT_EQ(ReadWholeFile(storage / "B"), "same");
}

INSTANTIATE_TEST_SUITE_P(Storage, WhatTheStorageAllows,
                         ::testing::ValuesIn(TestStorage::AllKinds()), KindName);

void WriteFile(const std::string& Path, const std::string& Content) {
    FILE* file = std::fopen(Path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << Path;
    EXPECT_EQ(std::fwrite(Content.data(), 1, Content.size(), file), Content.size());
    std::fclose(file);
}

// A leftover of an interrupted pass as the current version leaves it, with Count files, quiet for
// minutes; the first Taken names are taken again in the folder by new files.
std::string LeaveInterruptedPass(const TestStorage& Storage, int Count, int Taken) {
    const std::string aside = PassFolderName();
    const std::string server = Storage.ServerPath();
    EXPECT_EQ(mkdir((server + "/" + aside).c_str(), 0700), 0);
    WriteFile(server + "/" + aside + "/" + TokenName(), "");
    for (int file = 0; file < Count; ++file) {
        const std::string name = "photo-" + std::to_string(file) + ".jpg";
        WriteFile(server + "/" + aside + "/" + name, "content " + std::to_string(file));
        if (file < Taken)
            WriteFile(server + "/" + name, "new " + std::to_string(file));
    }
    Storage.Age(aside, 600);
    return aside;
}

// One line a file told: WAS, NOW, ERROR, ALONE, tab-separated.
std::vector<std::vector<std::string>> ToldLines(const std::string& Out) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream text(Out);
    for (std::string line; std::getline(text, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}

class TwoMachines : public ::testing::TestWithParam<Kind> {};

// Two scans of one shared folder start at the same moment after a crash, each on a machine of its
// own. One recovery takes the leftover and puts every file back; the other says nothing of them.
// No file is lost, none replaces another, nothing stays hidden.
TEST_P(TwoMachines, RecoveringOneLeftoverAtOnceLoseNothingAndOneTellsIt) {
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    if (storage.OtherMachinePath().empty())
        GTEST_SKIP() << TestStorage::NameOf(GetParam()) << " serves one machine";
    constexpr int kFiles = 200, kTaken = 40;
    const std::string aside = LeaveInterruptedPass(storage, kFiles, kTaken);
    auto recovery = [](const std::string& Folder) {
        return std::async(std::launch::async, [Folder] {
            return RunCommand({VOSTRANE_REMOVAL_PROGRAM, "recover", Folder});
        });
    };
    auto here = recovery(storage.Path());
    auto there = recovery(storage.OtherMachinePath());
    const CommandResult results[] = {here.get(), there.get()};
    std::set<std::string> told;
    for (const CommandResult& result : results) {
        ASSERT_EQ(result.ExitCode, 0) << result.Error;
        for (const std::vector<std::string>& line : ToldLines(result.Out)) {
            ASSERT_EQ(line.size(), 4u);
            EXPECT_EQ(line[2], "0") << line[0] << " could not be put back";
            EXPECT_TRUE(told.insert(line[0]).second) << line[0] << " told twice";
        }
    }
    EXPECT_EQ(told.size(), static_cast<size_t>(kFiles));
    const std::set<std::string> visible = VisibleContentsIn(storage.ServerPath());
    for (int file = 0; file < kFiles; ++file) {
        EXPECT_EQ(visible.count("content " + std::to_string(file)), 1u) << "file " << file;
        if (file < kTaken) {
            EXPECT_EQ(visible.count("new " + std::to_string(file)), 1u) << "new file " << file;
        }
    }
    EXPECT_TRUE(NothingStaysHiddenIn(storage.ServerPath())) << HiddenListing(storage.ServerPath());
}

INSTANTIATE_TEST_SUITE_P(Storage, TwoMachines, ::testing::ValuesIn(TestStorage::AllKinds()),
                         KindName);

} // namespace
