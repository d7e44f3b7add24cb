/*
 * Checks which names FolderEntries yields and how it reports trouble, using real folders, a
 * descriptor that is no folder, and a mount whose listing breaks off. Callers repeat Next() until
 * it returns false, then ask EndedOnError() and Error() whether the listing was complete. The
 * tests close the descriptors they open themselves, and sort the names before comparing, as a file
 * system promises no order.
 */
#include "platform/FolderEntries.h"

#include "tests/support/FuseMount.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

std::vector<std::string> ListNames(const std::string& Folder) {
    const int fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << Folder;
    std::vector<std::string> names;
    {
        // The inner scope ends the listing before the descriptor it was given is closed.
        FolderEntries entries(fd);
        EXPECT_EQ(entries.Error(), SystemError{});
        for (std::string name; entries.Next(name);)
            names.push_back(name);
    }
    close(fd);
    std::sort(names.begin(), names.end());
    return names;
}

void MakeSocket(const std::string& Path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy() writes no terminator; the zeroed address and the byte held back provide it.
    Path.copy(address.sun_path, sizeof address.sun_path - 1);
    // Binding creates the socket's entry in the folder, and the entry stays after the descriptor
    // is closed.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

TEST(FolderListing, ListsPlainFilesAndPassesOverEverythingElse) {
    TempFolder folder;
    folder.Write("photo.jpg", "x");
    folder.Write("noextension", "x");
    chmod(folder.Write("readonly.png", "x").c_str(), 0444);
    // Not valid UTF-8: names must come through byte for byte, without conversion.
    const std::string notUtf8 = "caf\xE9-\xFF.jpg";
    folder.Write(notUtf8, "x");
    // Listed because its target is a plain file; the links below, to a folder and to nothing, must
    // be left out.
    ASSERT_EQ(symlink("photo.jpg", (folder / "link-to-file").c_str()), 0);

    // Nothing created from here on may appear in the result, not even the plain file inside the
    // subfolder.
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
    // notUtf8 stands last in the list above but sorts first, by its c.
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(ListNames(folder.Path()), sortedExpected);
}

TEST(FolderListing, HiddenFilesAloneListNothing) {
    TempFolder folder;
    EXPECT_TRUE(ListNames(folder.Path()).empty());
    folder.Write(".only-hidden", "x");
    EXPECT_TRUE(ListNames(folder.Path()).empty());
}

TEST(FolderListing, UnreadableFolderListsNothingAndSaysWhy) {
    TempFolder folder;
    // A file where the folder should be: nothing is listed, and nothing is left open.
    const int fd = open(folder.Write("photo.jpg", "x").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    FolderEntries entries(fd);
    std::string name;
    EXPECT_FALSE(entries.Next(name));
    EXPECT_EQ(entries.Error(), SystemError{ENOTDIR});
    // A listing that could not begin has an Error() but did not end on one; the flag is for
    // listings that break off.
    EXPECT_FALSE(entries.EndedOnError());
    close(fd);
}

TEST(FolderListing, AReadOfTheEntriesThatFailsPartWayEndsTheListingOnItsError) {
    TempFolder backing;
    TempFolder mountPoint;
    std::vector<std::string> written;
    // Write() returns the full path; cutting off the folder and the slash leaves the bare name.
    for (int i = 0; i < 300; ++i)
        written.push_back(
            backing.Write("f" + std::to_string(i), "x").substr(backing.Path().size() + 1));
    std::sort(written.begin(), written.end());
    // The first 40 entries, "." and ".." among them, come; the request after them fails.
    FuseMount mount(backing.Path(), mountPoint.Path(), {"--fail-listing-after", "40"});
    SKIP_UNLESS_MOUNTED(mount);
    const int fd = open(mountPoint.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        FolderEntries entries(fd);
        std::vector<std::string> names;
        for (std::string name; entries.Next(name);)
            names.push_back(name);
        EXPECT_TRUE(entries.EndedOnError());
        EXPECT_EQ(entries.Error(), SystemError{EIO});
        std::string name;
        EXPECT_FALSE(entries.Next(name)) << "a failed listing does not go on";
        std::sort(names.begin(), names.end());
        // 40 entries less "." and ".." make 38; the upper bound allows for the two not being
        // counted.
        EXPECT_GE(names.size(), 38u);
        EXPECT_LE(names.size(), 40u);
        // std::includes needs both ranges sorted, which was done above.
        EXPECT_TRUE(std::includes(written.begin(), written.end(), names.begin(), names.end()));
    }
    {
        // The whole folder: ended without an error.
        FolderEntries entries(AT_FDCWD);
        // AT_FDCWD stands for the working directory, so this reads the folder the test runs in,
        // not the mount.
        for (std::string name; entries.Next(name);) {
        }
        EXPECT_FALSE(entries.EndedOnError());
    }
    // An open descriptor keeps a mount busy, so it is closed before the mount goes out of scope.
    close(fd);
}

TEST(FolderListing, ListsThroughItsOwnDescriptorFromTheStart) {
    TempFolder folder;
    folder.Write("a", "x");
    folder.Write("b", "x");
    const int fd = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Both passes use one descriptor. If the listing moved that descriptor's own read position,
    // the second pass would find nothing.
    for (int pass = 0; pass < 2; ++pass) {
        FolderEntries entries(fd);
        std::vector<std::string> names;
        for (std::string name; entries.Next(name);)
            names.push_back(name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a", "b"})) << "pass " << pass;
    }
    close(fd);
}

} // namespace
