#pragma once

#include <cstddef>
#include <cstdint>

// Transforms Blocks blocks in every lane. State holds word A of every lane, then B, C and D.
// Lane i reads its blocks from Next[i] on, advancing Advance[i] bytes (64, or 0 to repeat one
// block) after each.
using Md5LanesKernel = void (*)(uint32_t* State, const uint8_t* const* Next, const size_t* Advance,
                                size_t Blocks);

constexpr int kPortableLanes = 4;
constexpr int kAvx2Lanes = 8;
constexpr int kAvx512Lanes = 16;

void Md5LanesPortable(uint32_t* State, const uint8_t* const* Next, const size_t* Advance,
                      size_t Blocks);
void Md5LanesAvx2(uint32_t* State, const uint8_t* const* Next, const size_t* Advance,
                  size_t Blocks);
void Md5LanesAvx512(uint32_t* State, const uint8_t* const* Next, const size_t* Advance,
                    size_t Blocks);
