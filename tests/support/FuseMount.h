#pragma once

#include "tests/support/ExitGuard.h"

#include <memory>
#include <string>
#include <vector>

// The tests' own FUSE file system (fuse/TestFileSystem.cpp) mounted over a backing folder for
// the scope, with the behaviours Options name. Where the machine cannot mount it, Mounted() is
// false and WhyNot() says why: the test skips with that message.
class FuseMount {
public:
    FuseMount(const std::string& Backing, const std::string& MountPoint,
              const std::vector<std::string>& Options = {});
    // Unmounts at once, whatever is still blocked in it, and ends the server.
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& WhyNot() const { return m_whyNot; }
    const std::string& Path() const { return m_mountPoint; }

    // Whether the server has ended (by itself, as --vanish-after makes it, or killed): the
    // mount then answers every call with ENOTCONN until it is unmounted.
    bool ServerGone();
    // Kills the server at once, as a card pulled out: the mount stays, dead.
    void KillServer();
    // Sends the server a signal (SIGUSR1 spends the room left, see --room).
    void Signal(int Number) const;

private:
    std::string m_mountPoint;
    int m_server = -1;
    bool m_reaped = false;
    bool m_mounted = false;
    std::string m_whyNot;
    // Unmounts should this process end without its destructors.
    std::unique_ptr<ExitGuard> m_guard;
};

#define SKIP_UNLESS_MOUNTED(Mount)                                                                 \
    if (!(Mount).Mounted())                                                                        \
    GTEST_SKIP() << (Mount).WhyNot()
