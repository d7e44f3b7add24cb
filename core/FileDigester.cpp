#include "FileDigester.h"

#include "FileStream.h"
#include "LargeFiles.h"

// MD5File's own steps, with the size seen at the open deciding where the digest runs.
TMD5Digest FileDigester::MD5File(const std::string& FileName) {
    TFileStream stream(FileName, fmOpenRead);
    if (stream.StatusAtOpen().st_size < kLongJobFileSize)
        return MD5Stream(stream);
    TMD5Digest digest{};
    m_longJobs.Run([&] { digest = MD5Stream(stream); });
    return digest;
}
