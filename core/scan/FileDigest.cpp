#include "core/scan/FileDigest.h"

#include "digest/Md5.h"
#include "platform/ByteStream.h"
#include "platform/ReadOnlyFile.h"

#include <fcntl.h>

int64_t BytesInStreamDigest(int64_t Size, int64_t Start, int64_t Got) {
    if (Start < Size && Start + Got > Size && Size % kStreamPiece == 0)
        return Size - Start;
    return Got;
}

Md5Digest DigestOfStream(ByteStream& Stream) {
    Md5 md5;
    const int64_t size = Stream.Size();
    const int64_t savedPosition = Stream.Position();
    int64_t total = 0;
    uint8_t buffer[kStreamPiece];
    try {
        Stream.Seek(0);
        int32_t delivered;
        do {
            delivered = Stream.Read(buffer, kStreamPiece);
            delivered = static_cast<int32_t>(BytesInStreamDigest(size, total, delivered));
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
    ReadOnlyFile file(AT_FDCWD, Path, Path);
    return DigestOfStream(file);
}
