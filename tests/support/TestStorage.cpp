/*
 * Gives a test a folder on the kind of storage it asks for. A table tells how each kind is made:
 * as a plain folder, as a FuseMount run with certain options, or by a script. The constructor
 * follows the table and sets the client's path, the server's path and those of other machines
 * where there are any; a mount or script that fails leaves its reason in m_whyNot instead of an
 * exception. The other methods work on these paths, and Path may first put a vanished server back.
 */
#include "tests/support/TestStorage.h"

#include "platform/FileSystems.h"
#include "tests/support/Command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <thread>

namespace {

// A row with a null script kind is either Kind::Local or a FuseMount. The server options and
// oneMachine are read for mounts alone; the script is not given them.
struct KindFacts {
    TestStorage::Kind kind;
    const char* name;
    const char* scripted; // the storage script's kind, or null
    std::vector<std::string> serverOptions;
    bool oneMachine = false; // a card: no other machine reaches it
};

// Built at the first call and kept until the program ends, so references to its rows stay valid.
// Its order is also the order of AllKinds.
const std::vector<KindFacts>& Facts() {
    using Kind = TestStorage::Kind;
    static const std::vector<KindFacts> facts = {
        {Kind::Local, "local", nullptr, {}},
        {Kind::Tmpfs, "tmpfs", "tmpfs", {}},
        {Kind::Xfs, "xfs", "xfs", {}},
        {Kind::Btrfs, "btrfs", "btrfs", {}},
        {Kind::Sshfs, "sshfs", "sshfs", {}},
        {Kind::Fat, "fat", "fat", {}},
        {Kind::Exfat, "exfat", "exfat", {}},
        {Kind::FullExfat, "full_exfat", "full_exfat", {}},
        {Kind::Smb, "smb", "smb", {}},
        {Kind::ServerWithoutRenameFlags,
         "server_without_rename_flags",
         nullptr,
         {"--refuse-rename-flags"}},
        {Kind::ServerWithoutLinks,
         "server_without_links",
         nullptr,
         {"--refuse-rename-flags", "--refuse-links"}},
        {Kind::ServerLikeFat,
         "server_like_fat",
         nullptr,
         {"--stamp-rename-times", "--refuse-rename-flags", "--refuse-links"}},
        {Kind::ServerLikeSmb,
         "server_like_smb",
         nullptr,
         {"--busy-open-renames", "--ignore-rename-flags", "--refuse-links"}},
        {Kind::ServerLikeFusefat,
         "server_like_fusefat",
         nullptr,
         {"--stamp-rename-times", "--refuse-rename-flags", "--refuse-links", "--refuse-non-ascii",
          "--refused-rename-drops-source", "--renames-empty-folders"},
         true},
        {Kind::ServerLikeSmbnetfs,
         "server_like_smbnetfs",
         nullptr,
         {"--busy-open-renames", "--refuse-rename-flags", "--refuse-links", "--replace-by-removal",
          "--client-inodes", "--longest-name", "255:3000"}},
        {Kind::FullServer, "full_server", nullptr, {"--room", "0"}, true},
        {Kind::VanishingServer, "vanishing_server", nullptr, {"--vanish-after", "1:rename"}, true},
    };
    return facts;
}

// Throws for a kind without a row, so a new enumerator needs its row before it can be named or
// made.
const KindFacts& FactsOf(TestStorage::Kind Which) {
    for (const KindFacts& facts : Facts())
        if (facts.kind == Which)
            return facts;
    throw std::logic_error("unknown storage kind");
}

// The options of a server put back in place of one that vanished: it vanishes no more.
std::vector<std::string> PluggedBackOptions(std::vector<std::string> Options) {
    // The option goes together with the value after it, which must therefore be present:
    // "--vanish-after", "1:rename" leaves an empty list.
    for (size_t i = 0; i < Options.size(); ++i)
        if (Options[i] == "--vanish-after")
            Options.erase(Options.begin() + static_cast<long>(i),
                          Options.begin() + static_cast<long>(i) + 2);
    return Options;
}

void WriteFile(const std::string& File, const std::string& Content) {
    const int fd = open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot write " + File);
    // The content must go out in a single write, and a short count is a failure like -1. The
    // result is kept until the descriptor is closed, so that the exception leaks nothing.
    const bool written =
        write(fd, Content.data(), Content.size()) == static_cast<ssize_t>(Content.size());
    close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + File);
}

// Write sends these kinds through WriteAsCamera rather than through the client's folder.
bool IsFull(TestStorage::Kind Which) {
    return Which == TestStorage::Kind::FullServer || Which == TestStorage::Kind::FullExfat;
}

// The first line of Text, and the rest after it.
std::string FirstLine(std::string& Text) {
    const std::string::size_type end = Text.find('\n');
    std::string line = Text.substr(0, end);
    // The missing newline is a case of its own because npos + 1 wraps to 0, which would erase
    // nothing and give the same line at the next call. Here the whole text is taken, and later
    // calls give empty lines.
    Text.erase(0, end == std::string::npos ? Text.size() : end + 1);
    return line;
}

} // namespace

const std::vector<TestStorage::Kind>& TestStorage::AllKinds() {
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> all;
        for (const KindFacts& facts : Facts())
            all.push_back(facts.kind);
        return all;
    }();
    return kinds;
}

std::string TestStorage::NameOf(Kind Which) {
    return FactsOf(Which).name;
}

void PrintTo(TestStorage::Kind Which, std::ostream* Out) {
    *Out << TestStorage::NameOf(Which);
}

TestStorage::TestStorage(Kind Which) : m_kind(Which) {
    const KindFacts& facts = FactsOf(Which);
    if (Which == Kind::Local) {
        // Nothing stands between client and server here, so both paths are the same folder.
        m_path = m_serverPath = m_work / "folder";
        mkdir(m_path.c_str(), 0755);
        return;
    }
    if (facts.scripted == nullptr) {
        m_serverPath = m_work / "backing";
        m_path = m_work / "mount";
        mkdir(m_serverPath.c_str(), 0755);
        mkdir(m_path.c_str(), 0755);
        m_mount = std::make_unique<FuseMount>(m_serverPath, m_path, facts.serverOptions);
        if (!m_mount->Mounted()) {
            m_whyNot = m_mount->WhyNot();
            return;
        }
        // The other mounts show the same backing folder with the same options, as further clients
        // of one set of files. They come last because they are of no use if the first mount
        // failed.
        if (!facts.oneMachine)
            MountOtherMachines(facts.serverOptions);
        return;
    }
    m_scripted = true;
    // Before the start: a test killed while the script starts a server leaves none behind (the
    // script's stop undoes what it did so far).
    m_stopGuard = std::make_unique<ExitGuard>(
        std::vector<std::string>{VOSTRANE_STORAGE_SCRIPT, "stop", m_work.Path()});
    CommandResult started =
        RunCommand({VOSTRANE_STORAGE_SCRIPT, "start", facts.scripted, m_work.Path()});
    if (started.ExitCode != 0) {
        m_whyNot = std::string(facts.name) + " test skipped: " +
                   (started.Error.empty() ? "the storage could not be made" : started.Error);
        return;
    }
    // The order of these four calls is the order of the script's output lines. Lines it leaves out
    // come back empty: with one line, only m_path is set, the server's path falls back to it
    // below, and there are no other machines.
    m_path = FirstLine(started.Out);
    m_serverPath = FirstLine(started.Out);
    m_otherMachinePath = FirstLine(started.Out);
    m_thirdMachinePath = FirstLine(started.Out);
    if (m_serverPath.empty())
        m_serverPath = m_path;
}

void TestStorage::MountOtherMachines(const std::vector<std::string>& Options) {
    // Each name is paired with the member to fill, so that the loop can set the path through the
    // pointer.
    const std::pair<const char*, std::string*> machines[] = {
        {"other-machine", &m_otherMachinePath}, {"third-machine", &m_thirdMachinePath}};
    for (const auto& [name, path] : machines) {
        const std::string mountPoint = m_work / name;
        mkdir(mountPoint.c_str(), 0755);
        m_otherMachineMounts.push_back(
            std::make_unique<FuseMount>(m_serverPath, mountPoint, Options));
        // A mount that failed leaves its path empty, and OtherMachinePaths then passes over it.
        // Unlike the first mount, it does not set m_whyNot.
        if (m_otherMachineMounts.back()->Mounted())
            *path = mountPoint;
    }
}

// Asking for the path is what brings a vanished server back, and it throws if that fails. Other
// kinds that were pulled out stay so until PlugBackIn is called. The path is the same before and
// after, since the new mount uses the same mount point.
const std::string& TestStorage::Path() const {
    if (m_kind == Kind::VanishingServer && m_mount != nullptr && m_mount->ServerGone())
        PlugBackIn();
    return m_path;
}

std::vector<std::string> TestStorage::OtherMachinePaths() const {
    std::vector<std::string> paths;
    for (const std::string& path : {m_otherMachinePath, m_thirdMachinePath})
        if (!path.empty())
            paths.push_back(path);
    return paths;
}

void TestStorage::PullOut() {
    if (m_mount == nullptr)
        throw std::logic_error("only the tests' server can be pulled out");
    m_mount->KillServer();
}

void TestStorage::PlugBackIn() const {
    if (m_mount == nullptr)
        throw std::logic_error("only the tests' server can be put back");
    // The dead mount is detached, whatever still holds it open.
    m_mount.reset();
    // The reset above cannot be left to this assignment, which would make the new mount before
    // destroying the old one, both at m_path. The backing folder is kept, so the files are still
    // there.
    m_mount = std::make_unique<FuseMount>(m_serverPath, m_path,
                                          PluggedBackOptions(FactsOf(m_kind).serverOptions));
    if (!m_mount->Mounted())
        throw std::runtime_error("the card could not be put back: " + m_mount->WhyNot());
}

void TestStorage::Fill() const {
    if (m_kind == Kind::FullExfat) {
        RunCommand({VOSTRANE_STORAGE_SCRIPT, "fill", m_work.Path()});
        return;
    }
    if (m_kind != Kind::FullServer)
        throw std::logic_error("only a full card can be filled");
    m_mount->Signal(SIGUSR1);
    // The server spends the room at the next call it serves after the signal.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct statvfs status {};
    // Asking for the free room is itself a call to the server, so the loop also brings about what
    // it waits for. A failed statvfs counts as not yet full and is tried again until the ten
    // seconds are over.
    while (statvfs(m_path.c_str(), &status) != 0 || status.f_bavail != 0) {
        if (std::chrono::steady_clock::now() > giveUp)
            throw std::runtime_error("the card would not fill");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TestStorage::~TestStorage() {
    // Also runs when the start failed, to undo what the script had made by then. The members still
    // exist in a destructor's body, so the work folder is there for the script.
    if (m_scripted)
        RunCommand({VOSTRANE_STORAGE_SCRIPT, "stop", m_work.Path()});
}

bool TestStorage::IsLocal() const {
    // The answer comes from the file system found under the folder, not from m_kind. A folder that
    // cannot be opened counts as not local.
    const int fd = open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool local = fd >= 0 && IsLocalFileSystemOf(fd);
    if (fd >= 0)
        close(fd);
    return local;
}

void TestStorage::Write(const std::string& Name, const std::string& Content) const {
    if (IsFull(m_kind))
        WriteAsCamera(Name, Content);
    else
        WriteFile(*this / Name, Content);
}

void TestStorage::WriteAsCamera(const std::string& Name, const std::string& Content) const {
    // For all but these two kinds the file goes straight into the server's folder, past the
    // client's mount; for Local that is the folder itself.
    if (m_kind != Kind::Fat && m_kind != Kind::FullExfat) {
        WriteFile(m_serverPath + "/" + Name, Content);
        return;
    }
    // Every call uses this one file to hand the content to the script, so calls on the same
    // storage must not overlap.
    const std::string file = m_work / "camera-file";
    WriteFile(file, Content);
    const CommandResult written =
        RunCommand({VOSTRANE_STORAGE_SCRIPT, "camera-write", m_work.Path(), Name, file});
    if (written.ExitCode != 0)
        throw std::runtime_error("cannot write " + Name + " as a camera: " + written.Error);
}

void TestStorage::Age(const std::string& Name, long Seconds) const {
    // With Seconds at 60, both the access and the modification time end up a minute in the past,
    // in whole seconds.
    const timespec then = {time(nullptr) - Seconds, 0};
    const timespec times[2] = {then, then};
    // Through the client, which then knows of it: sshfs would answer from its cache for a while.
    const std::string entry = *this / Name;
    // A symbolic link is aged itself, not its target.
    if (utimensat(AT_FDCWD, entry.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot age " + entry);
}
