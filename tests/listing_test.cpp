#include "FindFiles.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

std::vector<std::string> ListNames(const std::string& Folder, int* FirstResult = nullptr) {
    std::vector<std::string> names;
    TSearchRec record;
    int result = FindFirst(Folder + "/*.*", faArchive, record);
    if (FirstResult)
        *FirstResult = result;
    while (result == 0) {
        names.push_back(record.Name);
        result = FindNext(record);
    }
    FindClose(record);
    std::sort(names.begin(), names.end());
    return names;
}

void MakeSocket(const std::string& Path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    Path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

TEST(FolderListing, ListsPlainFilesAndPassesOverEverythingElse) {
    TempFolder folder;
    folder.Write("photo.jpg", "x");
    folder.Write("noextension", "x");
    chmod(folder.Write("readonly.png", "x").c_str(), 0444);
    const std::string notUtf8 = "caf\xE9-\xFF.jpg";
    folder.Write(notUtf8, "x");
    ASSERT_EQ(symlink("photo.jpg", (folder / "link-to-file").c_str()), 0);

    folder.Write(".hidden", "x");
    mkdir((folder / "subfolder").c_str(), 0755);
    folder.Write("subfolder/inside.jpg", "x");
    ASSERT_EQ(symlink("subfolder", (folder / "link-to-folder").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (folder / "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
    MakeSocket(folder / "socket");
    // Device nodes need privileges; where they cannot be made, the rest still counts.
    mknod((folder / "null-device").c_str(), S_IFCHR | 0644, makedev(1, 3));

    const std::vector<std::string> expected = {"link-to-file", "noextension", "photo.jpg",
                                               "readonly.png", notUtf8};
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(ListNames(folder.Path()), sortedExpected);
}

TEST(FolderListing, NothingToListGivesANonZeroFirstResult) {
    TempFolder folder;
    int result = 0;
    EXPECT_TRUE(ListNames(folder.Path(), &result).empty());
    EXPECT_NE(result, 0);

    folder.Write(".only-hidden", "x");
    EXPECT_TRUE(ListNames(folder.Path(), &result).empty());
    EXPECT_NE(result, 0);

    EXPECT_TRUE(ListNames(folder / "does-not-exist", &result).empty());
    EXPECT_EQ(result, ENOENT);
}

TEST(FolderListing, UnreadableFolderListsNothing) {
    TempFolder folder;
    folder.Write("photo.jpg", "x");
    TSearchRec record;
    // A file where the folder should be: opendir fails, and nothing is left open.
    EXPECT_NE(FindFirst(folder / "photo.jpg/*.*", faArchive, record), 0);
    EXPECT_EQ(record.FindHandle, nullptr);
}

} // namespace
