// The removal's decisions, straight against the core: one attempt per case, on real files.
#include "core/removal/DuplicateRemover.h"
#include "platform/FileProblem.h"

#include "tests/support/Eventually.h"
#include "tests/support/HookedFolder.h"
#include "tests/support/OutcomePrinter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriterProcess.h"

#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <ostream>

namespace {

// One state of the folder and what a single attempt must make of it. The outcome and the presence
// of B are stated apart, because a right answer with the wrong file left behind would still be a
// failure.
struct Case {
    const char* what;
    std::function<void(TempFolder&)> setUp; // before the attempt; A is kept, B is the copy
    RemovalOutcome expected;
    bool copyStays;
};

// GoogleTest finds this by the argument's type and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const Case& Tested, std::ostream* Out) {
    *Out << Tested.what;
}

class Attempt : public ::testing::TestWithParam<Case> {};

// Whatever the case, a kept file that was there before must read the same after the attempt,
// including when the copy is removed.
TEST_P(Attempt, RemovesOnlyAVerifiedCopy) {
    const Case& tested = GetParam();
    TempFolder folder;
    tested.setUp(folder);
    // Noted before the attempt: in "kept file gone" there is no A to read, and the comparison at
    // the end is skipped.
    const bool keptExisted = Exists(folder / "A");
    const std::string keptBefore = keptExisted ? ReadWholeFile(folder / "A") : "";
    RemovalFolder removalFolder(folder.Path());
    DuplicateRemover remover(removalFolder);

    // The copy to remove comes first, the file to keep second; swapped, the test would ask for the
    // removal of A.
    EXPECT_EQ(remover.Attempt("B", "A"), tested.expected);
    EXPECT_EQ(Exists(folder / "B"), tested.copyStays);
    if (keptExisted) {
        EXPECT_EQ(ReadWholeFile(folder / "A"), keptBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Attempt,
    ::testing::Values(Case{"identical copy", SameAB, {RemovalResult::Removed}, false},
                      Case{"copy already gone",
                           [](TempFolder& f) { f.Write("A", "same"); },
                           {RemovalResult::AlreadyGone},
                           false},
                      Case{"write-protected copy",
                           [](TempFolder& f) {
                               // 0444 clears the owner's write bit, which is what IsWriteProtected
                               // looks at. The contents are equal, so the mode alone accounts for
                               // the refusal, even when the test runs as root.
                               SameAB(f);
                               chmod((f / "B").c_str(), 0444);
                           },
                           {RemovalResult::WriteProtected},
                           true},
                      Case{"copy rewritten",
                           [](TempFolder& f) {
                               // Both are four bytes long and differ in the last one, so comparing
                               // sizes would not tell them apart.
                               f.Write("A", "same");
                               f.Write("B", "samf");
                           },
                           {RemovalResult::DifferentContent},
                           true},
                      Case{"copy of another size",
                           [](TempFolder& f) {
                               // The first four bytes agree; a comparison that stopped at the end
                               // of the shorter file would take B for a copy.
                               f.Write("A", "same");
                               f.Write("B", "same+");
                           },
                           {RemovalResult::DifferentContent},
                           true},
                      Case{"kept file gone",
                           [](TempFolder& f) { f.Write("B", "same"); },
                           {RemovalResult::KeptUnreadable, SystemError{ENOENT}},
                           true},
                      Case{"kept file is a link to the copy",
                           [](TempFolder& f) {
                               // Read through the link, A has B's very content, yet removing B
                               // would lose the only data and leave A pointing nowhere.
                               f.Write("B", "same");
                               ASSERT_EQ(symlink("B", (f / "A").c_str()), 0);
                           },
                           {RemovalResult::SameFile},
                           true},
                      Case{"copy is a hard link of the kept file",
                           [](TempFolder& f) {
                               // Two names of one inode always have equal contents, so only the
                               // identity of the files can tell this case from a true copy.
                               f.Write("A", "same");
                               ASSERT_EQ(link((f / "A").c_str(), (f / "B").c_str()), 0);
                           },
                           {RemovalResult::SameFile},
                           true},
                      Case{"copy is a FIFO",
                           [](TempFolder& f) {
                               // A plain open of a FIFO for reading waits until a writer comes,
                               // and none does here: an attempt that opened B that way would hang
                               // instead of failing.
                               f.Write("A", "same");
                               ASSERT_EQ(mkfifo((f / "B").c_str(), 0644), 0);
                           },
                           {RemovalResult::CopyUnreadable, FileProblem::Cause::NotRegularFile},
                           true},
                      Case{"copy is a link to a missing file",
                           [](TempFolder& f) {
                               // The link itself exists, so this is not AlreadyGone; ENOENT comes
                               // from following it to "nowhere".
                               f.Write("A", "same");
                               ASSERT_EQ(symlink("nowhere", (f / "B").c_str()), 0);
                           },
                           {RemovalResult::CopyUnreadable, SystemError{ENOENT}},
                           true}),
    CaseName());

// A process with the file open for writing could change it after the comparison, so the attempt
// must refuse whichever of the two files is held.
TEST(AttemptWithWriter, FileHeldOpenForWritingStaysOnEitherSide) {
    for (const char* held : {"A", "B"}) {
        TempFolder folder;
        SameAB(folder);
        WriterProcess writer(folder / held);
        // The attempt may start only once the other process has the file open; otherwise it could
        // find the file free and remove B.
        ASSERT_EQ(writer.WaitForOpen(), 0);
        RemovalFolder removalFolder(folder.Path());
        const RemovalOutcome outcome = DuplicateRemover(removalFolder).Attempt("B", "A");
        // The result names the side that could not be read: A is the kept file, B the copy. The
        // cause is InUse for both.
        const RemovalResult side =
            *held == 'A' ? RemovalResult::KeptUnreadable : RemovalResult::CopyUnreadable;
        EXPECT_EQ(outcome, (RemovalOutcome{side, FileProblem::Cause::InUse})) << held;
        EXPECT_TRUE(Exists(folder / "B")) << held;
    }
}

// A change between the comparison and the removal, made through the folder's hook.
struct LateChange {
    const char* what;
    // Try or Skip, handed to HookedFolder: a change made under a lease and one made without it
    // have to be noticed by different means.
    LeaseRequest lease;
    // Writer: where the change may leave a process that must outlive the attempt.
    std::function<void(TempFolder&, HookedFolder&, std::unique_ptr<WriterProcess>& Writer)> change;
    std::function<void(TempFolder&)> check; // what must still hold afterwards
};

class AttemptLateChange : public ::testing::TestWithParam<LateChange> {};

void PrintTo(const LateChange& Tested, std::ostream* Out) {
    *Out << Tested.what;
}

// The files are equal when the attempt begins, so the comparison passes and only the final check
// can stop the removal. Every change must lead to the same result, ChangedDuringCheck.
TEST_P(AttemptLateChange, KeepsTheCopy) {
    const LateChange& tested = GetParam();
    TempFolder folder;
    SameAB(folder);
    HookedFolder hooked(folder.Path(), tested.lease);
    // Held outside the hook so that the process lives on after the hook returns, through the rest
    // of the attempt and the check.
    std::unique_ptr<WriterProcess> writer;
    hooked.BeforeFinalCheck = [&] { tested.change(folder, hooked, writer); };
    EXPECT_EQ(DuplicateRemover(hooked).Attempt("B", "A"),
              RemovalOutcome{RemovalResult::ChangedDuringCheck});
    tested.check(folder);
}

INSTANTIATE_TEST_SUITE_P(
    BeforeTheRemoval, AttemptLateChange,
    ::testing::Values(LateChange{"copy swapped for another file", LeaseRequest::Try,
                                 [](TempFolder& f, HookedFolder&, std::unique_ptr<WriterProcess>&) {
                                     f.Write("other", "diff");
                                     // The rename puts another file under the name B in one step.
                                     // It has four bytes like the first, so the size gives nothing
                                     // away, and "diff" must survive: it was never compared with
                                     // A.
                                     rename((f / "other").c_str(), (f / "B").c_str());
                                 },
                                 [](TempFolder& f) { EXPECT_EQ(ReadWholeFile(f / "B"), "diff"); }},
                      LateChange{"kept file rewritten without a lease", LeaseRequest::Skip,
                                 [](TempFolder& f, HookedFolder&, std::unique_ptr<WriterProcess>&) {
                                     // With no lease, nothing holds up this open for writing or
                                     // announces it; the change must show in the file's own state,
                                     // here a size of 3 instead of 4.
                                     f.Write("A", "sam");
                                 },
                                 [](TempFolder& f) { EXPECT_EQ(ReadWholeFile(f / "B"), "same"); }},
                      LateChange{"kept file moved away", LeaseRequest::Try,
                                 [](TempFolder& f, HookedFolder&, std::unique_ptr<WriterProcess>&) {
                                     // A rename does not open the file, so it breaks no lease, and
                                     // the contents stay the same. What has changed is that the
                                     // name A no longer leads to the file compared.
                                     rename((f / "A").c_str(), (f / "moved").c_str());
                                 },
                                 [](TempFolder& f) { EXPECT_EQ(ReadWholeFile(f / "B"), "same"); }},
                      LateChange{"writer waiting on the copy's lease", LeaseRequest::Try,
                                 [](TempFolder& f, HookedFolder& hooked,
                                    std::unique_ptr<WriterProcess>& writer) {
                                     // Its open waits on our lease; the break is what the check
                                     // must see.
                                     writer = std::make_unique<WriterProcess>(f / "B");
                                     // Relies on the copy being the first file the attempt opens
                                     // through the folder; another order of opening would make
                                     // this watch the kept file.
                                     ReadOnlyFile& copy = *hooked.Opened.front();
                                     // The other process reaches its open at a moment of its own,
                                     // so the hook waits until the break is visible. Returning
                                     // sooner could let the final check run before there was
                                     // anything to see.
                                     EXPECT_TRUE(Eventually([&] { return !copy.Untouched(); }));
                                 },
                                 [](TempFolder& f) { EXPECT_EQ(ReadWholeFile(f / "B"), "same"); }}),
    CaseName());

TEST(AttemptUnlink, FailureIsReportedWithItsReasonAndTheCopyStays) {
    struct Refusing : RemovalFolder {
        using RemovalFolder::RemovalFolder;
        // Fails in place of the real removal, so all the steps before it run as usual on real
        // files. EBUSY must come back unchanged in the outcome.
        SystemError RemoveAside(const AsidePlace&) override { return {EBUSY}; }
    };
    TempFolder folder;
    SameAB(folder);
    Refusing refusing(folder.Path());
    EXPECT_EQ(DuplicateRemover(refusing).Attempt("B", "A"),
              (RemovalOutcome{RemovalResult::UnlinkFailed, SystemError{EBUSY}}));
    // B has to be found under its own name once the removal has failed, not merely somewhere in
    // the folder.
    EXPECT_TRUE(Exists(folder / "B"));
}

TEST(AttemptComparison, IsByteForByteWhateverTheSize) {
    std::string big(9 << 20, 'x');
    std::string almost = big;
    // The files are 9 MiB long and differ only in the byte at 5 MiB, far from both ends, so
    // neither the size nor a look at the beginning and the end would reveal it.
    almost[5 << 20] = 'z';
    TempFolder folder;
    folder.Write("A", big);
    folder.Write("B", big);
    folder.Write("C", almost);
    folder.Write("small", "s");
    folder.Write("small copy", "s");
    RemovalFolder removalFolder(folder.Path());
    DuplicateRemover remover(removalFolder);
    // One remover serves the three attempts in turn: a refusal must not spoil the removals after
    // it, and A must remain usable as the kept file for B.
    EXPECT_EQ(remover.Attempt("C", "A"), RemovalOutcome{RemovalResult::DifferentContent});
    EXPECT_EQ(remover.Attempt("B", "A"), RemovalOutcome{RemovalResult::Removed});
    // One byte is the other extreme of size: the comparison must also work on a file far smaller
    // than any likely buffer.
    EXPECT_EQ(remover.Attempt("small copy", "small"), RemovalOutcome{RemovalResult::Removed});
    EXPECT_TRUE(Exists(folder / "C"));
    EXPECT_FALSE(Exists(folder / "B"));
}

} // namespace
