#include "FolderScan.h"

#include "FolderPath.h"
#include "LeftoverRecovery.h"
#include "ScanObserver.h"
#include "ScanPipeline.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

class FolderDescriptor {
public:
    explicit FolderDescriptor(const std::string& Path)
        : m_fd(open(FolderOrRoot(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          m_error(m_fd < 0 ? errno : 0) {}
    ~FolderDescriptor() {
        if (m_fd >= 0)
            close(m_fd);
    }
    FolderDescriptor(const FolderDescriptor&) = delete;
    FolderDescriptor& operator=(const FolderDescriptor&) = delete;
    int Fd() const { return m_fd; }
    int Error() const { return m_error; }

private:
    int m_fd;
    int m_error;
};

} // namespace

ScanResult FolderScan::Run(const std::string& Folder, ScanObserver& Observer) {
    ScanResult result;
    result.Folder = Folder;
    const FolderDescriptor folder(Folder);
    if (folder.Fd() < 0) {
        result.Identity = {folder.Error()};
        return result;
    }
    result.Identity = IdentityOf(folder.Fd());
    try {
        // A file an interrupted removal set aside is not listed until it is back.
        result.Recovered = RecoverLeftovers(folder.Fd());
        ScanPipeline pipeline(m_lister, folder.Fd(), Folder, PlanScan(folder.Fd(), m_storage));
        std::string name;
        while (pipeline.NextName(name)) {
            result.Names.push_back(name);
            Observer.Reading(result.Names.size() - 1, name, pipeline.ListedCount());
            result.Digests.push_back(pipeline.DigestOfCurrent());
        }
    } catch (...) {
        result.Failure = std::current_exception();
        return result;
    }
    result.Groups = DigestGroups(result.Digests);
    return result;
}
