// The removal where storages break their own rules: a card pulled out mid-pass, names a camera
// gives that the storage will not give itself (fusefat refuses every name beyond ASCII, and its
// refused rename drops its source), names longer than the server's folder takes while it claims
// 4096. Nothing is lost, nothing stays hidden, and what happened is told as it happened.
#include "core/recovery/LeftoverRecovery.h"
#include "core/removal/DuplicateRemover.h"
#include "core/removal/RemovalPass.h"
#include "core/removal/StorageGoneError.h"
#include "platform/StorageRules.h"

#include "tests/support/HookedFolder.h"
#include "tests/support/OutcomePrinter.h"
#include "tests/support/PassRecord.h"
#include "tests/support/SortedLister.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestStorage.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Kind = TestStorage::Kind;

std::string KindName(const ::testing::TestParamInfo<Kind>& Info) {
    return TestStorage::NameOf(Info.param);
}

std::vector<Kind> KindsThatStay() {
    std::vector<Kind> kinds;
    for (const Kind kind : TestStorage::AllKinds())
        if (kind != Kind::VanishingServer)
            kinds.push_back(kind);
    return kinds;
}

// What a user sees of the folder, and what is hidden there, once every scan needed has put back
// what was aside (time passing at the storage, where another machine may be at work).
std::set<std::string> ContentsOnceRecovered(const TestStorage& Storage) {
    for (int scans = 0; scans < 2 && !HiddenNamesIn(Storage.Path()).empty(); ++scans) {
        for (const std::string& hidden : HiddenNamesIn(Storage.Path()))
            Storage.Age(hidden, 600);
        ScanInNameOrder(Storage.Path());
    }
    return VisibleContentsIn(Storage.Path());
}

// The card is pulled out right after the pass's first move. The pass stops and says that the
// storage went away, never that another machine took its subfolder; once the card is back, the
// next scan puts back what was aside.
TEST(PulledOutCard, ThePassStopsSayingTheStorageWentAwayAndTheNextScanPutsBackWhatWasAside) {
    TestStorage storage(Kind::VanishingServer);
    SKIP_UNLESS_READY(storage);
    for (const char* name : {"A", "B", "C"})
        storage.Write(name, "same");
    const std::string folder = storage.Path();
    const ScanResult scan = ScanInNameOrder(folder);
    ASSERT_TRUE(scan.Complete());
    PassRecord record;
    record.scan = &scan;
    bool stopped = false;
    {
        RemovalFolder removal(folder);
        try {
            RemovalPass(scan, removal).Run(record);
        } catch (const StorageGoneError&) {
            stopped = true;
        }
    }
    EXPECT_TRUE(stopped);
    ASSERT_EQ(record.outcomes.size(), 1u) << ::testing::PrintToString(record.outcomes);
    EXPECT_EQ(record.outcomes[0].second.Result, RemovalResult::StorageGone);
    EXPECT_EQ(ContentsOnceRecovered(storage), std::set<std::string>{"same"});
    EXPECT_TRUE(NothingStaysHiddenIn(storage.Path())) << HiddenListing(storage.Path());
}

class CameraNames : public ::testing::TestWithParam<Kind> {};

// A camera or Windows wrote « Été.jpg » on the card; fusefat will give no such name itself. The
// copy goes aside under an ASCII spelling and is removed; the kept file stays.
TEST_P(CameraNames, ACopyNamedBeyondAsciiGoes) {
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    storage.WriteAsCamera("kept photo.jpg", "same");
    storage.WriteAsCamera("Été.jpg", "same");
    const ScanResult scan = ScanInNameOrder(storage.Path());
    ASSERT_TRUE(scan.Complete());
    ASSERT_EQ(scan.Names.size(), 2u);
    PassRecord record;
    record.scan = &scan;
    {
        RemovalFolder folder(storage.Path());
        RemovalPass(scan, folder).Run(record);
    }
    ASSERT_EQ(record.outcomes.size(), 1u);
    EXPECT_EQ(record.outcomes[0].second, RemovalOutcome{RemovalResult::Removed});
    EXPECT_EQ(VisibleFilesIn(storage.Path()),
              (std::map<std::string, std::string>{{"kept photo.jpg", "same"}}));
    EXPECT_TRUE(NothingStaysHiddenIn(storage.Path())) << HiddenListing(storage.Path());
}

// The kept file changes once « Été.jpg » is aside, and another file is saved under its name: it
// must come back, numbered, under a name the card takes (« Ete (conserve 1).jpg » on fusefat).
TEST_P(CameraNames, ACopyNamedBeyondAsciiThatMustStayComesBackUnderANameTheCardTakes) {
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    storage.WriteAsCamera("kept photo.jpg", "same");
    storage.WriteAsCamera("Été.jpg", "same");
    RemovalOutcome outcome{RemovalResult::Removed};
    {
        HookedFolder folder(storage.Path(), LeaseRequest::Skip);
        folder.AfterCopyMoved = [&] {
            storage.Write("kept photo.jpg", "changed");
            // fusefat takes no such name itself, and a card is not written by a camera while it
            // is mounted.
            if (GetParam() != Kind::Fat)
                storage.WriteAsCamera("Été.jpg", "new");
        };
        outcome = DuplicateRemover(folder).Attempt("Été.jpg", "kept photo.jpg");
    }
    EXPECT_EQ(outcome.Result, RemovalResult::ChangedDuringCheck);
    std::set<std::string> expected = {"changed", "same"};
    if (GetParam() != Kind::Fat)
        expected.insert("new");
    EXPECT_EQ(ContentsOnceRecovered(storage), expected);
    EXPECT_TRUE(NothingStaysHiddenIn(storage.Path())) << HiddenListing(storage.Path());
}

// The kept file changes once the copy is aside, and a new file is saved under the copy's name:
// the copy comes back under "B (conservé 1)", which fusefat refuses (and, refusing it, would
// drop the copy), so in ASCII there.
TEST_P(CameraNames, ACopyThatMustGoBackNumberedComesBackWhereAccentsAreRefused) {
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    storage.Write("A", "same");
    storage.Write("B", "same");
    {
        HookedFolder folder(storage.Path(), LeaseRequest::Skip);
        folder.AfterCopyMoved = [&] {
            storage.Write("A", "changed");
            storage.Write("B", "new");
        };
        EXPECT_EQ(DuplicateRemover(folder).Attempt("B", "A").Result,
                  RemovalResult::ChangedDuringCheck);
    }
    EXPECT_EQ(VisibleContentsIn(storage.Path()), (std::set<std::string>{"changed", "new", "same"}));
    EXPECT_TRUE(NothingStaysHiddenIn(storage.Path())) << HiddenListing(storage.Path());
}

// A copy with a name of 250 bytes must go back numbered: "… (conservé 1)" is cut to the longest
// name the folder really takes, 255 bytes, whatever the server claims (smbnetfs says 4096). (On a
// full card such a name does not fit a hidden name that carries it: the copy stays, for lack of
// room, until a shorter one made room for the subfolder.)
TEST_P(CameraNames, ALongCopyThatMustGoBackNumberedFitsTheFolder) {
    if (GetParam() == Kind::FullExfat || GetParam() == Kind::FullServer)
        GTEST_SKIP() << "a full card sets no copy of so long a name aside alone";
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    const std::string copy = std::string(246, 'p') + ".jpg";
    storage.Write("A", "same");
    storage.Write(copy, "same");
    {
        HookedFolder folder(storage.Path(), LeaseRequest::Skip);
        folder.AfterCopyMoved = [&] {
            storage.Write("A", "changed");
            storage.Write(copy, "new");
        };
        const RemovalOutcome outcome = DuplicateRemover(folder).Attempt(copy, "A");
        EXPECT_EQ(outcome.Result, RemovalResult::ChangedDuringCheck);
        EXPECT_LE(StaysAs(outcome).size(), 255u) << ::testing::PrintToString(outcome);
    }
    EXPECT_EQ(ContentsOnceRecovered(storage), (std::set<std::string>{"changed", "new", "same"}));
    EXPECT_TRUE(NothingStaysHiddenIn(storage.Path())) << HiddenListing(storage.Path());
}

INSTANTIATE_TEST_SUITE_P(Removal, CameraNames, ::testing::ValuesIn(KindsThatStay()), KindName);

} // namespace
