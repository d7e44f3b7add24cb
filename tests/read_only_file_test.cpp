/*
 * Checks how ReadOnlyFile opens a file, notices that others change it, and reads it. OpenError and
 * Expected turn a failed open and its expected cause into the same kind of text, so one comparison
 * covers path and reason. Tests about the lease bring in a WriterProcess as the other program.
 * Those in which this process alters the file itself ask for LeaseRequest::Skip, because opening a
 * leased file for writing waits for the lease to go.
 */
#include "platform/FileErrors.h"
#include "platform/FileProblem.h"
#include "platform/ReadOnlyFile.h"
#include "tests/support/StreamDigest.h"

#include "tests/support/Eventually.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriterProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

namespace {

// The full path and the cause of the failed open, as "PATH: CODE".
std::string OpenError(const std::string& Path) {
    try {
        ReadOnlyFile file(AT_FDCWD, Path, Path);
    } catch (const FileOpenError& error) {
        return error.Path() + ": " + ProblemCode(error.Problem());
    }
    return "(opened)";
}

std::string Expected(const std::string& Path, const FileProblem& Problem) {
    return Path + ": " + ProblemCode(Problem);
}

TEST(ReadOnlyFileOpen, MissingFileNamesTheFullPathAndTheReason) {
    TempFolder folder;
    EXPECT_EQ(OpenError(folder / "absent.jpg"),
              Expected(folder / "absent.jpg", SystemError{ENOENT}));
}

TEST(ReadOnlyFileOpen, RelativeNameIsExpandedLexically) {
    TempFolder folder;
    mkdir((folder / "sub").c_str(), 0755);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    const std::string message = OpenError("./sub/../sub//x.png");
    // The working directory belongs to the whole process, so it is put back before the result is
    // checked.
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(message, Expected(folder / "sub/x.png", SystemError{ENOENT}));
}

TEST(ReadOnlyFileOpen, FileOpenForWritingByAnotherIsRefusedAsInUse) {
    TempFolder folder;
    const std::string path = folder.Write("busy.jpg", "data");
    WriterProcess writer(path);
    // Waits until the other process really has the file open; otherwise our open could come first
    // and succeed.
    ASSERT_EQ(writer.WaitForOpen(), 0);
    EXPECT_EQ(OpenError(path), Expected(path, FileProblem::Cause::InUse));
}

TEST(ReadOnlyFileOpen, NoOneCanOpenForWritingWhileTheStreamIsOpen) {
    TempFolder folder;
    const std::string path = folder.Write("photo.jpg", "data");
    ReadOnlyFile file(AT_FDCWD, path, path);
    ASSERT_TRUE(file.HasLease());
    WriterProcess writer(path, /*Blocking=*/false);
    // A non-blocking open for writing fails at once with this code while another process holds a
    // lease on the file; a blocking one would wait.
    EXPECT_EQ(writer.WaitForOpen(), EWOULDBLOCK);
}

TEST(ReadOnlyFileOpen, OnlyRegularFilesAreOpenedAndNothingBlocks) {
    TempFolder folder;
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
    mkdir((folder / "dir").c_str(), 0755);
    // A plain open of a pipe for reading waits for a writer, and none ever comes here, so a
    // blocking open would hang the test.
    EXPECT_EQ(OpenError(folder / "pipe"),
              Expected(folder / "pipe", FileProblem::Cause::NotRegularFile));
    EXPECT_EQ(OpenError(folder / "dir"), Expected(folder / "dir", SystemError{EISDIR}));
}

TEST(ReadOnlyFileOpen, ReadOnlyFileIsRead) {
    TempFolder folder;
    const std::string path = folder.Write("ro.jpg", "abc");
    chmod(path.c_str(), 0444);
    // The published MD5 test value for "abc", which shows that the bytes were read and not merely
    // that the open succeeded.
    EXPECT_EQ(DigestText(DigestOfFile(path)), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(ReadOnlyFileRead, WriterArrivingMidReadRaisesInsteadOfATornDigest) {
    TempFolder folder;
    // 3 MiB is 768 buffers of 4096 bytes. After the first read 767 remain, so the writer arrives
    // well before the end.
    const std::string path = folder.Write("big.raw", std::string(3 << 20, 'p'));
    auto stream = std::make_unique<ReadOnlyFile>(AT_FDCWD, path, path);
    char buffer[4096];
    ASSERT_EQ(stream->ReadDirect(buffer, sizeof buffer), 4096);
    // The writer's open waits on our lease; the kernel's signal must not end this process.
    WriterProcess writer(path);
    // The other process reaches its open in its own time, so the change is polled for rather than
    // expected at once.
    EXPECT_TRUE(Eventually([&] { return !stream->Untouched(); }));
    try {
        // The loop has no work to do: it ends by the exception, or by a read of 0 bytes, which is
        // the failure reported below.
        while (stream->ReadDirect(buffer, sizeof buffer) != 0) {
        }
        ADD_FAILURE() << "the read went on to the end";
    } catch (const FileReadError& error) {
        EXPECT_EQ(error.Path(), path);
        EXPECT_EQ(error.Problem(), FileProblem::Cause::InUse);
    }
    stream.reset(); // lets the writer's open through
    EXPECT_EQ(writer.WaitForOpen(), 0);
}

TEST(ReadOnlyFileRead, UntouchedWithoutLeaseFollowsSizeAndTimes) {
    TempFolder folder;
    const std::string path = folder.Write("a.jpg", "first");
    ReadOnlyFile stream(AT_FDCWD, path, path, LeaseRequest::Skip);
    EXPECT_FALSE(stream.HasLease());
    EXPECT_TRUE(stream.Untouched());
    // Both contents are five bytes long, so the size cannot give the change away; the file's times
    // must.
    folder.Write("a.jpg", "other");
    EXPECT_FALSE(stream.Untouched());
}

// What the program's own rename left: the change time it moves, the modification time a FAT file
// system stamps too (told apart, so that the caller reads the bytes again), and a change made
// before the rename, which no rename explains.
TEST(ReadOnlyFileRead, OwnRenameIsFollowedButNotAChangeBeforeIt) {
    using After = ReadOnlyFile::AfterRename;
    const struct {
        const char* what;
        std::function<void(const std::string& Path)> meanwhile;
        After expected;
        bool untouchedAfter;
    } cases[] = {
        {"rename alone", [](const std::string&) {}, After::Unchanged, true},
        {"rename stamping its time",
         [](const std::string& Path) {
             // The first entry is the access time, the second the modification time; the content
             // and the size stay as they were.
             const timespec stamped[2] = {{1000000000, 0}, {1000000000, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, Path.c_str(), stamped, 0), 0);
         },
         After::TimesMoved, true},
        {"grown before the rename",
         [](const std::string& Path) {
             // Appends 11 bytes, so the file goes from 5 to 16 and the size alone shows a change.
             const int fd = open(Path.c_str(), O_WRONLY | O_APPEND);
             ASSERT_EQ(write(fd, ", then more", 11), 11);
             close(fd);
         },
         After::Changed, false},
    };
    for (const auto& tested : cases) {
        TempFolder folder;
        const std::string path = folder.Write("a.jpg", "first");
        ReadOnlyFile stream(AT_FDCWD, path, path, LeaseRequest::Skip);
        // Runs before the rename in each case, so FollowOwnRename sees both effects together and
        // has to tell them apart.
        tested.meanwhile(path);
        ASSERT_EQ(rename(path.c_str(), (folder / "b.jpg").c_str()), 0);
        EXPECT_EQ(stream.FollowOwnRename(), tested.expected) << tested.what;
        // Once a rename is followed, the file's new state is the one to compare with, so it counts
        // as untouched again. After Changed it must not.
        EXPECT_EQ(stream.Untouched(), tested.untouchedAfter) << tested.what;
    }
}

TEST(ReadOnlyFileRead, ReadAgainFromStartReadsTheFileAnew) {
    TempFolder folder;
    const std::string path = folder.Write("a.jpg", "first");
    ReadOnlyFile stream(AT_FDCWD, path, path, LeaseRequest::Skip);
    char buffer[8] = {};
    ASSERT_EQ(stream.ReadDirect(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "first");
    // Opened without O_TRUNC and written in place, so the stream's descriptor still refers to the
    // same file, now with other bytes.
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "other", 5, 0), 5);
    close(fd);
    // The first read reached the end of the file; without going back to the start the next one
    // would return 0.
    stream.ReadAgainFromStart(/*FromStorage=*/false);
    ASSERT_EQ(stream.ReadDirect(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "other");
}

TEST(ReadOnlyFileRead, ReadsFollowThePositionToTheEndOfTheData) {
    TempFolder folder;
    std::string content;
    for (int i = 0; i < 300000; ++i)
        content += static_cast<char>('a' + i % 26);
    const std::string path = folder.Write("letters.txt", content);
    ReadOnlyFile stream(AT_FDCWD, path, path);
    // Four bytes short of 256 KiB, so the ten-byte read that follows crosses that mark. It must
    // give "ijklmnopqr", since 262140 % 26 is 8; a read from the start would give "abcdefghij".
    std::string buffer(262140, '\0');
    ASSERT_EQ(stream.ReadDirect(buffer.data(), 262140), 262140);
    ASSERT_EQ(stream.ReadDirect(buffer.data(), 10), 10);
    EXPECT_EQ(buffer.substr(0, 10), content.substr(262140, 10));
    // Asks for more than is left: the read returns the remaining 37,850 bytes, and the next one
    // returns 0 for the end.
    EXPECT_EQ(stream.ReadDirect(buffer.data(), 100000), 300000 - 262150);
    EXPECT_EQ(stream.ReadDirect(buffer.data(), 10), 0);
}

} // namespace
