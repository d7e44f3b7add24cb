#pragma once

#include <cstddef>
#include <cstdint>

// Transforms Blocks blocks in every lane. State holds word A of every lane, then B, C and D.
// Lane i reads its blocks from Next[i] on, advancing Advance[i] bytes (64, or 0 to repeat one
// block) after each.
using TMD5LanesKernel = void (*)(uint32_t* State, const uint8_t* const* Next, const size_t* Advance,
                                 size_t Blocks);

constexpr int kPortableLanes = 4;
constexpr int kAVX2Lanes = 8;
constexpr int kAVX512Lanes = 16;

void MD5LanesPortable(uint32_t* State, const uint8_t* const* Next, const size_t* Advance,
                      size_t Blocks);
void MD5LanesAVX2(uint32_t* State, const uint8_t* const* Next, const size_t* Advance,
                  size_t Blocks);
void MD5LanesAVX512(uint32_t* State, const uint8_t* const* Next, const size_t* Advance,
                    size_t Blocks);
