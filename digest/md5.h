#pragma once

#include <cstdint>
#include <string>

class TStream;

// The 16 digest bytes in RFC 1321 output order, also seen as four little-endian 32-bit words.
union TMD5Digest {
    uint8_t v[16];
    struct {
        int32_t A, B, C, D;
    };
};
using PMD5Digest = TMD5Digest*;

// FileName is a path in file-system bytes. Raises EFOpenError or EReadError.
TMD5Digest MD5File(const std::string& FileName);
// Digests the whole stream from its first byte and leaves its position as it was.
TMD5Digest MD5Stream(TStream& Stream);
// 32 upper-case hexadecimal digits.
std::string MD5DigestToStr(const TMD5Digest& Digest);
