#pragma once

#include "digest/Md5Digest.h"
#include "platform/FileIdentity.h"

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The digests of files a scan read earlier in this run, so that a later scan does not read the
// same bytes again. A digest is kept with the file's device, inode, size, modification and
// change times, as fstat gave them on its open descriptor before a read that found them the
// same afterwards, under an intact lease where one was held; it is given back only for a file in
// that very state. A write moves the change time, which no program can set back; the change time
// must moreover be a while older than the read, so that a write just after it cannot fall within
// the same timestamp. Held in memory only, for the life of its owner; any thread may use it.
// 48 bytes a file in blocks that never move, found through a table of 32-bit places sized ahead.
class DigestMemory {
public:
    // How much older than the start of the read the change time must be.
    static constexpr time_t kSettledSeconds = 2;

    DigestMemory();
    ~DigestMemory();
    DigestMemory(const DigestMemory&) = delete;
    DigestMemory& operator=(const DigestMemory&) = delete;

    // Whether a file whose status was Status when opened may be remembered from a read that
    // started at ReadStart (CLOCK_REALTIME).
    static bool SettledBefore(const struct stat& Status, const timespec& ReadStart);
    // The digest of a file read whole in the state Status, unchanged during the read.
    struct Read {
        FileIdentity file;
        off_t size;
        timespec modified;
        timespec changed;
        Md5Digest digest;
    };
    static Read Of(const struct stat& Status, const Md5Digest& Digest);
    // Remembers digests of files read, several at a time: a scan's workers hand theirs over in
    // batches rather than take turns file by file.
    void Remember(const std::vector<Read>& Digests);
    // Nothing remembered: a scan need not ask for any file.
    bool Empty();
    // The digest remembered for the file whose status is now Status, if it is in the same state;
    // a file in another state is forgotten.
    std::optional<Md5Digest> Recall(const struct stat& Status);

private:
    struct Remembered;
    class Table;

    std::mutex m_mutex;
    std::unique_ptr<Table> m_table;
};
