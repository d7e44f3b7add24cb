#pragma once

#include "digest/Md5Digest.h"

#include <cstddef>
#include <cstdint>

// One MD5 computation over bytes fed in any pieces (RFC 1321). Feed with Update, then Finish
// once; the object is wiped then and must not be fed again.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    // Whole blocks are transformed straight from Data; only a partial block is copied.
    void Update(const void* Data, size_t Length);
    Md5Digest Finish();

private:
    uint32_t m_state[4];
    uint64_t m_length = 0; // bytes fed so far
    uint8_t m_buffer[64];  // the last m_length % 64 bytes fed
};
