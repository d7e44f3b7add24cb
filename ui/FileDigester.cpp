#include "FileDigester.h"

#include <sys/stat.h>

namespace {
// Digested at a few hundred MB/s: below this a file takes a few milliseconds.
constexpr off_t kInlineLimit = 4 << 20;
} // namespace

TMD5Digest FileDigester::MD5File(const std::string& FileName) {
    struct stat status {};
    if (stat(FileName.c_str(), &status) != 0 || status.st_size < kInlineLimit)
        return ::MD5File(FileName); // also raises the open error of a file that cannot be seen

    TMD5Digest digest{};
    m_helper.Run([&] { digest = ::MD5File(FileName); });
    return digest;
}
