/*
 * Makes a test folder on a chosen kind of storage and undoes it afterwards. One table ties each
 * kind to its name and to the way it is made: a plain folder, the tests' own FUSE server with
 * options, or the storage script. When a mount or the script fails, the constructor returns early
 * with the reason in m_whyNot, so a test must check Ready() before it uses the paths.
 */
#include "tests/support/TestStorage.h"

#include "platform/FileSystems.h"
#include "tests/support/Command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <stdexcept>

namespace {

// A null scripted means that the storage script takes no part; serverOptions are then passed to
// the FUSE server, except for Local, which has no server.
struct KindFacts {
    TestStorage::Kind kind;
    const char* name;
    const char* scripted; // the storage script's kind, or null
    std::vector<std::string> serverOptions;
};

// Each kind needs a row here: FactsOf throws for one without, and AllKinds takes both its members
// and their order from this table.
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
    };
    return facts;
}

const KindFacts& FactsOf(TestStorage::Kind Which) {
    for (const KindFacts& facts : Facts())
        if (facts.kind == Which)
            return facts;
    throw std::logic_error("unknown storage kind");
}

// The first line of Text, and the rest after it.
std::string FirstLine(std::string& Text) {
    // Without a newline the whole text is the line and Text becomes empty, so further calls return
    // "". From "/a\n/b\n" the calls give "/a", "/b", then "".
    const std::string::size_type end = Text.find('\n');
    std::string line = Text.substr(0, end);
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

// GoogleTest finds this function by its argument's type and prints the kind's name instead of its
// number.
void PrintTo(TestStorage::Kind Which, std::ostream* Out) {
    *Out << TestStorage::NameOf(Which);
}

TestStorage::TestStorage(Kind Which) : m_kind(Which) {
    const KindFacts& facts = FactsOf(Which);
    if (Which == Kind::Local) {
        m_path = m_serverPath = m_work / "folder";
        mkdir(m_path.c_str(), 0755);
        return;
    }
    if (facts.scripted == nullptr) {
        m_serverPath = m_work / "backing";
        m_path = m_work / "mount";
        mkdir(m_serverPath.c_str(), 0755);
        mkdir(m_path.c_str(), 0755);
        // m_mount is declared after m_work and so destroyed before it, while the backing and mount
        // folders still exist.
        m_mount = std::make_unique<FuseMount>(m_serverPath, m_path, facts.serverOptions);
        if (!m_mount->Mounted()) {
            m_whyNot = m_mount->WhyNot();
            return;
        }
        const std::string other = m_work / "other-machine";
        mkdir(other.c_str(), 0755);
        // A second mount over the same backing folder, with the same options. Its failure does not
        // make the storage unready; it only leaves OtherMachinePath() empty.
        m_otherMachineMount = std::make_unique<FuseMount>(m_serverPath, other, facts.serverOptions);
        if (m_otherMachineMount->Mounted())
            m_otherMachinePath = other;
        return;
    }
    // Set before the script runs, so that the destructor calls "stop" even after a start that
    // failed part of the way.
    m_scripted = true;
    CommandResult started =
        RunCommand({VOSTRANE_STORAGE_SCRIPT, "start", facts.scripted, m_work.Path()});
    if (started.ExitCode != 0) {
        m_whyNot = std::string(facts.name) + " test skipped: " +
                   (started.Error.empty() ? "the storage could not be made" : started.Error);
        return;
    }
    // The script prints the user's path, the server's path and the other machine's path, one to a
    // line. Each call removes the line it returns, so the order of these three matters; a line not
    // printed gives an empty path.
    m_path = FirstLine(started.Out);
    m_serverPath = FirstLine(started.Out);
    m_otherMachinePath = FirstLine(started.Out);
    if (m_serverPath.empty())
        m_serverPath = m_path;
}

// The body runs before the members are destroyed, so the script stops the storage while m_work is
// still there.
TestStorage::~TestStorage() {
    if (m_scripted)
        RunCommand({VOSTRANE_STORAGE_SCRIPT, "stop", m_work.Path()});
}

bool TestStorage::IsLocal() const {
    const int fd = open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened counts as not local.
    const bool local = fd >= 0 && IsLocalFileSystemOf(fd);
    if (fd >= 0)
        close(fd);
    return local;
}

void TestStorage::Write(const std::string& Name, const std::string& Content) const {
    const std::string file = *this / Name;
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot write " + file);
    // One write must take the whole content; a shorter one is treated as a failure, after the
    // descriptor is closed.
    const bool written =
        write(fd, Content.data(), Content.size()) == static_cast<ssize_t>(Content.size());
    close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + file);
}

void TestStorage::Age(const std::string& Name, long Seconds) const {
    // A positive Seconds lies in the past: 120 gives two minutes ago, in whole seconds. The access
    // time is set as well, and a link is aged itself, not its target.
    const timespec then = {time(nullptr) - Seconds, 0};
    const timespec times[2] = {then, then};
    // Through the client, which then knows of it: sshfs would answer from its cache for a while.
    const std::string entry = m_path + "/" + Name;
    if (utimensat(AT_FDCWD, entry.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot age " + entry);
}
