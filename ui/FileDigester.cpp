#include "FileDigester.h"

#include "FileStream.h"

namespace {
// Digested at a few hundred MB/s: below this a file takes a few milliseconds.
constexpr off_t kInlineLimit = 4 << 20;
} // namespace

// MD5File's own steps, with the size seen at the open deciding where the digest runs.
TMD5Digest FileDigester::MD5File(const std::string& FileName) {
    TFileStream stream(FileName, fmOpenRead);
    if (stream.StatusAtOpen().st_size < kInlineLimit)
        return MD5Stream(stream);
    TMD5Digest digest{};
    m_helper.Run([&] { digest = MD5Stream(stream); });
    return digest;
}
