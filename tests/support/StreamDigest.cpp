/*
 * Computes an MD5 digest by reading a stream from its start in fixed pieces. DigestOfFile wraps a
 * path in a FileStream, and DigestOfStream reads it through the ByteStream interface alone, so
 * that any other stream goes through the same loop.
 */
#include "tests/support/StreamDigest.h"

#include "core/scan/FileDigest.h"
#include "digest/Md5.h"
#include "platform/FileErrors.h"
#include "platform/ReadOnlyFile.h"
#include "tests/support/ByteStream.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

// A file as a stream: its size now (or at the open, under a lease, where nobody can have written
// since), read at the stream's own position.
class FileStream final : public ByteStream {
public:
    explicit FileStream(const std::string& Path) : m_file(AT_FDCWD, Path, Path), m_path(Path) {}

    int64_t Size() override {
        if (m_file.HasLease())
            return m_file.StatusAtOpen().st_size;
        struct stat status {};
        if (fstat(m_file.Handle(), &status) != 0)
            throw FileReadError(m_path, SystemError::Last());
        return status.st_size;
    }
    int64_t Position() override { return m_position; }
    void Seek(int64_t Offset) override { m_position = Offset; }
    int32_t Read(void* Buffer, int32_t Count) override {
        const int64_t got = m_file.ReadAt(Buffer, Count, m_position);
        // Advances by what was got, so that after a short read the next one goes on where it
        // stopped.
        m_position += got;
        return static_cast<int32_t>(got);
    }

private:
    ReadOnlyFile m_file;
    std::string m_path;
    int64_t m_position = 0;
};

} // namespace

Md5Digest DigestOfStream(ByteStream& Stream) {
    Md5 md5;
    // Asked once, before the first read: a file that grows meanwhile does not move the loop's end.
    const int64_t size = Stream.Size();
    const int64_t savedPosition = Stream.Position();
    int64_t total = 0;
    uint8_t buffer[kDigestPiece];
    try {
        Stream.Seek(0);
        int32_t delivered;
        // One read is made even for a size of 0. With a size of 5000 and counts of 4096 and 904,
        // total reaches size and no third read is made.
        do {
            delivered = Stream.Read(buffer, kDigestPiece);
            delivered = static_cast<int32_t>(BytesToDigest(size, total, delivered));
            total += delivered;
            md5.Update(buffer, static_cast<size_t>(delivered));
        } while (delivered != 0 && total != size);
    } catch (...) {
        Stream.Seek(savedPosition);
        throw;
    }
    Stream.Seek(savedPosition);
    return md5.Finish();
}

Md5Digest DigestOfFile(const std::string& Path) {
    FileStream file(Path);
    return DigestOfStream(file);
}
