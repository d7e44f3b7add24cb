#pragma once

#include <string>

// Digests from tools independent of ours, as upper-case hexadecimal text.
std::string OracleMd5OfBytes(const std::string& Bytes);
std::string Md5sumOfFile(const std::string& Path);

// Deterministic pseudo-random bytes.
std::string RandomBytes(size_t Count, unsigned Seed);
