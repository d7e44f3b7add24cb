#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The 16 bytes of an MD5 digest, in RFC 1321 output order.
struct Md5Digest {
    std::array<uint8_t, 16> Bytes{};

    friend bool operator==(const Md5Digest& Left, const Md5Digest& Right) {
        return Left.Bytes == Right.Bytes;
    }
    friend bool operator!=(const Md5Digest& Left, const Md5Digest& Right) {
        return !(Left == Right);
    }
};

// For hash tables: the digest's own bytes are already evenly spread.
struct Md5DigestHash {
    size_t operator()(const Md5Digest& Digest) const;
};

// The upper-case hexadecimal digits, also for bytes shown as \xHH.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// 32 upper-case hexadecimal digits, two per byte in byte order, high digit first.
std::string DigestText(const Md5Digest& Digest);
