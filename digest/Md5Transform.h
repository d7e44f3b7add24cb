#pragma once

#include <cstdint>

// The scalar block transform, shared inside the digest unit. State holds A, B, C, D; Block is
// 64 message bytes.
void Md5Transform(uint32_t* State, const uint8_t* Block);
