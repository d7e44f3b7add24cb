// The rule by which a digest is remembered and given back: the same file in the same state,
// settled a while before the read.
#include "core/DigestMemory.h"
#include "platform/FileIdentity.h"
#include "tests/support/MadeScan.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct stat StatusOf(dev_t Device, ino_t Inode, off_t Size, time_t Modified, time_t Changed) {
    struct stat status {};
    status.st_dev = Device;
    status.st_ino = Inode;
    status.st_size = Size;
    status.st_mtim = {Modified, 500};
    status.st_ctim = {Changed, 700};
    return status;
}

TEST(DigestMemory, ChangeTimeMustBeTwoSecondsOlderThanTheRead) {
    const struct stat status = StatusOf(1, 2, 3, 100, 1000);
    struct Case {
        timespec readStart;
        bool settled;
    } cases[] = {
        {{1000, 700}, false},       // the same instant
        {{1001, 999999999}, false}, // under two seconds
        {{1002, 699}, false},       // a nanosecond short
        {{1002, 700}, true},        // two seconds exactly
        {{1003, 0}, true},          // more
        {{999, 0}, false},          // a change time ahead of the clock
    };
    for (const Case& c : cases)
        EXPECT_EQ(DigestMemory::SettledBefore(status, c.readStart), c.settled)
            << c.readStart.tv_sec << "." << c.readStart.tv_nsec;
}

TEST(DigestMemory, GivesBackOnlyForTheSameFileInTheSameState) {
    const struct stat kept = StatusOf(1, 2, 3, 100, 1000);
    const Md5Digest digest = DigestOfBytes("abc");
    struct Case {
        const char* what;
        std::function<void(struct stat&)> change;
        bool recalled;
    } cases[] = {
        {"unchanged", [](struct stat&) {}, true},
        {"another device", [](struct stat& s) { s.st_dev = 9; }, false},
        {"another inode", [](struct stat& s) { s.st_ino = 9; }, false},
        {"another size", [](struct stat& s) { s.st_size = 4; }, false},
        {"modified a nanosecond later", [](struct stat& s) { ++s.st_mtim.tv_nsec; }, false},
        {"modification time set back a second", [](struct stat& s) { --s.st_mtim.tv_sec; }, false},
        {"changed a nanosecond later", [](struct stat& s) { ++s.st_ctim.tv_nsec; }, false},
        {"changed a second later", [](struct stat& s) { ++s.st_ctim.tv_sec; }, false},
        {"another mode and owner", [](struct stat& s) { s.st_mode = 0600, s.st_uid = 7; }, true},
    };
    for (const Case& c : cases) {
        DigestMemory memory;
        memory.Remember({DigestMemory::Of(kept, digest)});
        struct stat now = kept;
        c.change(now);
        EXPECT_EQ(memory.Recall(now), c.recalled ? std::optional<Md5Digest>(digest) : std::nullopt)
            << c.what;
        // The same file found in another state is forgotten, even should it come back to the
        // first; another file leaves it as it was.
        const bool sameFile = FileIdentity::Of(now) == FileIdentity::Of(kept);
        EXPECT_EQ(memory.Recall(kept).has_value(), c.recalled || !sameFile) << c.what;
    }
}

TEST(DigestMemory, AFileWhoseStateDoesNotFitItsWordsIsNotKept) {
    // Sizes up to 256 TiB, times from 1698 to 2242 fit; beyond, the file is read again.
    struct Case {
        const char* what;
        std::function<void(struct stat&)> change;
        bool kept;
    } cases[] = {
        {"as files are", [](struct stat&) {}, true},
        {"modified in 1700", [](struct stat& s) { s.st_mtim.tv_sec = -8500000000; }, true},
        {"modified in 2200", [](struct stat& s) { s.st_mtim.tv_sec = 7300000000; }, true},
        {"modified in 1600", [](struct stat& s) { s.st_mtim.tv_sec = -11700000000; }, false},
        {"changed in 3000", [](struct stat& s) { s.st_ctim.tv_sec = 32500000000; }, false},
        {"of 255 TiB", [](struct stat& s) { s.st_size = 255LL << 40; }, true},
        {"of 256 TiB", [](struct stat& s) { s.st_size = 256LL << 40; }, false},
    };
    for (const Case& c : cases) {
        struct stat status = StatusOf(1, 2, 3, 100, 1000);
        c.change(status);
        DigestMemory memory;
        memory.Remember({DigestMemory::Of(status, DigestOfBytes("abc"))});
        EXPECT_EQ(memory.Recall(status).has_value(), c.kept) << c.what;
    }
}

TEST(DigestMemory, RememberingAgainReplacesWhatTheFileHadBefore) {
    DigestMemory memory;
    struct stat before = StatusOf(1, 2, 3, 100, 1000);
    memory.Remember({DigestMemory::Of(before, DigestOfBytes("old"))});
    struct stat after = StatusOf(1, 2, 3, 100, 2000);
    memory.Remember({DigestMemory::Of(after, DigestOfBytes("new"))});
    EXPECT_EQ(memory.Recall(after), DigestOfBytes("new"));
    EXPECT_EQ(memory.Recall(before), std::nullopt);
    // Other files are kept apart.
    memory.Remember({DigestMemory::Of(StatusOf(1, 3, 3, 100, 1000), DigestOfBytes("other"))});
    EXPECT_EQ(memory.Recall(StatusOf(1, 3, 3, 100, 1000)), DigestOfBytes("other"));
    EXPECT_EQ(memory.Recall(StatusOf(2, 3, 3, 100, 1000)), std::nullopt);
}

} // namespace
