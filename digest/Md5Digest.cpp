/*
 * Gives a digest two other forms: a hash-table value and printable hexadecimal text.
 */
#include "digest/Md5Digest.h"

#include <cstring>

size_t Md5DigestHash::operator()(const Md5Digest& Digest) const {
    size_t hash = 0;
    // The hash is simply the leading bytes, in host order.
    std::memcpy(&hash, Digest.Bytes.data(), sizeof hash);
    return hash;
}

std::string DigestText(const Md5Digest& Digest) {
    std::string text;
    text.reserve(2 * Digest.Bytes.size());
    for (const uint8_t byte : Digest.Bytes) {
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0xF];
    }
    return text;
}
