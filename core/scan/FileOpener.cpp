/*
 * Turns a worker's claim into an open stream, a remembered digest or a failure told to the desk.
 * The scan's count of open files, raised only for streams handed on in the claim, decides whether
 * a shortage of descriptors is reported as such or as the file's failure.
 */
#include "core/scan/FileOpener.h"

#include "core/DigestMemory.h"
#include "core/scan/ScanCounters.h"
#include "platform/FileErrors.h"
#include "platform/ReadOnlyFile.h"

#include <time.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <optional>

namespace {

// An exception pointer can be examined only by throwing it again. EMFILE is the process's limit,
// ENFILE the whole system's.
bool TooManyOpenFiles(const std::exception_ptr& Error) {
    try {
        std::rethrow_exception(Error);
    } catch (const FileError& error) {
        const int code = error.Problem().System.Errno;
        return code == EMFILE || code == ENFILE;
    } catch (...) {
        return false;
    }
}

} // namespace

// Whether the memory holds anything is asked once, here: if it starts empty, this opener never
// looks a digest up.
FileOpener::FileOpener(int FolderFd, const std::string& Folder, DigestMemory& Memory,
                       WorkerDesk& Desk, ScanCounters& Counters)
    : m_folderFd(FolderFd), m_folder(Folder), m_memory(Memory), m_desk(Desk), m_counters(Counters),
      m_mayRecall(!Memory.Empty()) {}

FileOpener::Outcome FileOpener::Open(WorkerDesk::Entry& Claim,
                                     std::vector<WorkerDesk::Done>& Done) {
    std::shared_ptr<ReadOnlyFile> stream;
    try {
        stream =
            std::make_shared<ReadOnlyFile>(m_folderFd, Claim.name, m_folder + "/" + Claim.name);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // With no file of the scan open, waiting would free no descriptor, so the claim fails
        // instead.
        if (TooManyOpenFiles(error) && m_counters.OpenFiles() > 0)
            return Outcome::NoDescriptor;
        m_desk.Failed(Claim.index, error);
        return Outcome::Settled;
    }
    const struct stat& status = stream->StatusAtOpen();
    m_counters.Sized(status.st_size);
    if (const std::optional<Md5Digest> digest =
            m_mayRecall ? m_memory.Recall(status) : std::nullopt) {
        ++m_remembered;
        // Nothing is read, yet the whole size counts as digested.
        m_counters.Digesting(status.st_size);
        WorkerDesk::Done done;
        done.index = Claim.index;
        done.digest = *digest;
        Done.push_back(done);
        return Outcome::Settled;
    }
    m_counters.FileOpened();
    Claim.opened.Index = Claim.index;
    Claim.opened.Status = status;
    Claim.opened.Stream = std::move(stream);
    clock_gettime(CLOCK_REALTIME, &Claim.opened.OpenedAt);
    return Outcome::Opened;
}
