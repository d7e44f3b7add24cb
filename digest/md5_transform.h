#pragma once

#include <cstdint>

// The scalar block transform of md5.cpp, shared inside the digest unit (not part of md5.h).
// State holds A, B, C, D; Block is 64 message bytes.
void MD5Transform(uint32_t* State, const uint8_t* Block);
