#pragma once

#include <cstdint>
#include <string>

// The hexadecimal digits, upper case.
extern const char kHexDigits[17];

// Decimal digits, "-" only for negative values, no grouping or padding.
std::string IntToStr(int64_t Value);
// Upper-case hexadecimal, padded with leading zeros to at least Digits digits.
std::string IntToHex(uint64_t Value, int Digits);
