/*
 * Runs DeleteFile on real entries in a temporary folder and compares its answer with what is left
 * on disk, so that a wrong result and a wrong effect both show.
 */
#include "DeleteFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(DeleteFile, RemovesAPlainFile) {
    TempFolder folder;
    const std::string path = folder.Write("copy.jpg", "x");
    EXPECT_TRUE(DeleteFile(path));
    EXPECT_FALSE(Exists(path));
}

TEST(DeleteFile, WriteProtectedFileIsRefusedAndKeepsItsMode) {
    TempFolder folder;
    const std::string path = folder.Write("copy.jpg", "x");
    chmod(path.c_str(), 0444);
    EXPECT_FALSE(DeleteFile(path));
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // Catches a refusal that had first made the file writable.
    EXPECT_EQ(status.st_mode & 0777, 0444u);
}

TEST(DeleteFile, RemovesTheLinkNotItsTarget) {
    TempFolder folder;
    const std::string target = folder.Write("original.jpg", "x");
    // The target is read-only, so the removal below would be refused if the mode were looked up
    // through the link.
    chmod(target.c_str(), 0444);
    const std::string link = folder / "link.jpg";
    ASSERT_EQ(symlink("original.jpg", link.c_str()), 0);
    EXPECT_TRUE(DeleteFile(link));
    EXPECT_FALSE(Exists(link));
    EXPECT_EQ(ReadWholeFile(target), "x");
}

TEST(DeleteFile, MissingFileIsFalse) {
    TempFolder folder;
    EXPECT_FALSE(DeleteFile(folder / "absent.jpg"));
}

} // namespace
