/*
 * Checks how TFileStream opens, reads and guards a file: the French error texts, the lease that
 * holds writers back, and the position after seeks and reads. Where a file must be busy, a
 * WriterProcess opens it from outside, and the tests wait for its open or for the broken lease
 * before they go on.
 */
#include "FileErrors.h"
#include "FileStream.h"
#include "md5.h"

#include "Eventually.h"
#include "TempFolder.h"
#include "WriterProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

// Gives the text of a refused open. "(opened)" matches none of the expected messages, so an open
// that wrongly succeeds fails the comparison; another type of exception passes through and fails
// the test.
std::string OpenErrorMessage(const std::string& FileName) {
    try {
        TFileStream stream(FileName, fmOpenRead);
    } catch (const EFOpenError& error) {
        return error.what();
    }
    return "(opened)";
}

TEST(FileStreamOpen, MissingFileNamesTheFullPathAndTheFrenchReason) {
    TempFolder folder;
    EXPECT_EQ(OpenErrorMessage(folder / "absent.jpg"),
              "Impossible d'ouvrir le fichier \"" + folder.Path() +
                  "/absent.jpg\". Le fichier spécifié est introuvable");
}

TEST(FileStreamOpen, RelativeNameIsExpandedLexically) {
    TempFolder folder;
    mkdir((folder / "sub").c_str(), 0755);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    // Worked out on the text alone: "./" goes, "sub/.." cancels out and "//" becomes one slash,
    // which leaves sub/x.png under the current folder.
    const std::string message = OpenErrorMessage("./sub/../sub//x.png");
    // The working folder belongs to the whole process, so it is put back before the message is
    // checked and before the temporary folder goes.
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(message, "Impossible d'ouvrir le fichier \"" + folder.Path() +
                           "/sub/x.png\". Le fichier spécifié est introuvable");
}

TEST(FileStreamOpen, FileOpenForWritingByAnotherIsRefusedAsInUse) {
    TempFolder folder;
    const std::string path = folder.Write("busy.jpg", "data");
    WriterProcess writer(path);
    ASSERT_EQ(writer.WaitForOpen(), 0);
    EXPECT_EQ(OpenErrorMessage(path), "Impossible d'ouvrir le fichier \"" + path +
                                          "\". Le fichier est utilisé par un autre processus");
}

TEST(FileStreamOpen, NoOneCanOpenForWritingWhileTheStreamIsOpen) {
    TempFolder folder;
    const std::string path = folder.Write("photo.jpg", "data");
    TFileStream stream(path, fmOpenRead);
    // Without a lease the writer below would simply get in, so the test stops here if none was
    // granted.
    ASSERT_TRUE(stream.HasLease());
    WriterProcess writer(path, /*Blocking=*/false);
    // A non-blocking open that meets a lease fails at once with EWOULDBLOCK; a blocking one would
    // wait for the stream to close.
    EXPECT_EQ(writer.WaitForOpen(), EWOULDBLOCK);
}

TEST(FileStreamOpen, OnlyRegularFilesAreOpenedAndNothingBlocks) {
    TempFolder folder;
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
    mkdir((folder / "dir").c_str(), 0755);
    EXPECT_EQ(OpenErrorMessage(folder / "pipe"), "Impossible d'ouvrir le fichier \"" +
                                                     folder.Path() +
                                                     "/pipe\". Ce n'est pas un fichier ordinaire");
    // Linux lets a folder be opened for reading, so a successful open does not settle the matter:
    // the type has to be looked at.
    EXPECT_EQ(OpenErrorMessage(folder / "dir"), "Impossible d'ouvrir le fichier \"" +
                                                    folder.Path() +
                                                    "/dir\". Le chemin désigne un dossier");
}

TEST(FileStreamOpen, ReadOnlyFileIsRead) {
    TempFolder folder;
    const std::string path = folder.Write("ro.jpg", "abc");
    chmod(path.c_str(), 0444);
    EXPECT_EQ(MD5DigestToStr(MD5File(path)), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(FileStreamRead, WriterArrivingMidReadRaisesInsteadOfATornDigest) {
    TempFolder folder;
    // 3 MiB, so that most of the file is still unread when the writer arrives after the first 4096
    // bytes.
    const std::string path = folder.Write("big.raw", std::string(3 << 20, 'p'));
    // On the heap, so that the stream can be closed before the end of the test, while the writer
    // is still waiting.
    auto stream = std::make_unique<TFileStream>(path, fmOpenRead);
    char buffer[4096];
    ASSERT_EQ(stream->Read(buffer, sizeof buffer), 4096);
    // The writer's open waits on our lease; the kernel's signal must not end this process.
    WriterProcess writer(path);
    EXPECT_TRUE(Eventually([&] { return !stream->Untouched(); }));
    try {
        // Some reads may still be served from bytes already buffered, so the loop goes on until
        // the error comes; a 0 would mean that the end was reached without one.
        while (stream->Read(buffer, sizeof buffer) != 0) {
        }
        ADD_FAILURE() << "the read went on to the end";
    } catch (const EReadError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Erreur de lecture du fichier \"" + path +
                      "\". Le fichier est utilisé par un autre processus");
    }
    stream.reset(); // lets the writer's open through
    EXPECT_EQ(writer.WaitForOpen(), 0);
}

TEST(FileStreamRead, UntouchedWithoutLeaseFollowsSizeAndTimes) {
    TempFolder folder;
    const std::string path = folder.Write("a.jpg", "first");
    TFileStream stream(AT_FDCWD, path, path, TLeaseRequest::Skip);
    EXPECT_FALSE(stream.HasLease());
    EXPECT_TRUE(stream.Untouched());
    // Both texts have five bytes, so the size stays the same and the times have to tell.
    folder.Write("a.jpg", "other");
    EXPECT_FALSE(stream.Untouched());
}

TEST(FileStreamRead, SeekAndSmallReadsFollowThePosition) {
    TempFolder folder;
    std::string content;
    for (int i = 0; i < 300000; ++i)
        content += static_cast<char>('a' + i % 26);
    const std::string path = folder.Write("letters.txt", content);
    TFileStream stream(path, fmOpenRead);
    EXPECT_EQ(stream.Size(), 300000);
    char buffer[10];
    stream.Seek(262140); // across the end of the first OS block
    ASSERT_EQ(stream.Read(buffer, 10), 10);
    // 262144 is 256 KiB: four of these bytes lie before it and six after. The content repeats
    // every 26 letters, so a slip of a few bytes at the join would show.
    EXPECT_EQ(std::string(buffer, 10), content.substr(262140, 10));
    EXPECT_EQ(stream.Position(), 262150);
    stream.Seek(299995);
    // Five bytes are left before 300000: a short read first, then 0 for the end, with no error.
    EXPECT_EQ(stream.Read(buffer, 10), 5);
    EXPECT_EQ(stream.Read(buffer, 10), 0);
}

} // namespace
