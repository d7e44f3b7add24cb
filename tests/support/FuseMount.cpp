/*
 * Runs the test file system as a child process over a backing folder and ties its mount to the
 * object's lifetime. The constructor records a reason and returns early when something is lacking,
 * otherwise it spawns the server and polls until the mount appears. m_server and m_reaped together
 * say whether the pid may still be signalled or waited for, and the destructor relies on them to
 * unmount first and end the server after.
 */
#include "tests/support/FuseMount.h"

#include "tests/support/Command.h"

#include <linux/magic.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

// A failed statfs counts as not FUSE, so the constructor's wait simply goes on.
bool IsFuse(const std::string& Path) {
    struct statfs status {};
    return statfs(Path.c_str(), &status) == 0 && status.f_type == FUSE_SUPER_MAGIC;
}

} // namespace

bool FuseMount::ServerGone() {
    if (m_server < 0 || m_reaped)
        return true;
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the server runs and its pid once it has ended. That
    // reaps it and frees the pid for reuse, so m_reaped must bar any later kill or wait.
    m_reaped = waitpid(m_server, &status, WNOHANG) == m_server;
    return m_reaped;
}

void FuseMount::KillServer() {
    if (m_server < 0 || m_reaped)
        return;
    kill(m_server, SIGKILL);
    waitpid(m_server, nullptr, 0);
    m_reaped = true;
}

void FuseMount::Signal(int Number) const {
    if (m_server >= 0 && !m_reaped)
        kill(m_server, Number);
}

FuseMount::FuseMount(const std::string& Backing, const std::string& MountPoint,
                     const std::vector<std::string>& Options)
    : m_mountPoint(MountPoint) {
    const std::string server = VOSTRANE_TEST_FS;
    if (server.empty()) {
        m_whyNot = "FUSE test skipped: libfuse3 was not found when the tests were built";
        return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        m_whyNot = "FUSE test skipped: this machine has no usable /dev/fuse";
        return;
    }
    std::vector<std::string> arguments = {server, Backing, MountPoint};
    arguments.insert(arguments.end(), Options.begin(), Options.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Before the server: a test killed while it mounts leaves no mount behind.
    m_guard =
        std::make_unique<ExitGuard>(std::vector<std::string>{"fusermount3", "-uz", MountPoint});
    pid_t pid = 0;
    if (posix_spawn(&pid, server.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        m_whyNot = "FUSE test skipped: the test file system could not be started";
        return;
    }
    // Set before the wait, so that the destructor ends the server even when the mount never
    // appears.
    m_server = pid;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!IsFuse(MountPoint)) {
        if (ServerGone() || std::chrono::steady_clock::now() > giveUp) {
            m_whyNot = "FUSE test skipped: the test file system could not be mounted here";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_mounted = true;
}

// m_guard is destroyed only after this body, so it still stands during the unmount.
FuseMount::~FuseMount() {
    if (m_mounted && umount2(m_mountPoint.c_str(), MNT_DETACH) != 0) {
        // Not allowed to unmount by itself: FUSE's own helper may.
        RunCommand({"fusermount3", "-uz", m_mountPoint});
    }
    if (ServerGone())
        return;
    // A server whose thread is held in a read that never returns ends only when killed.
    kill(m_server, SIGTERM);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!ServerGone()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            KillServer();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
