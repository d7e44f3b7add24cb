#pragma once

#include <cstddef>
#include <string>

// Digits (32 at most) lowercase hexadecimal digits of the kernel's randomness, for names that
// two processes or machines making them at once never share.
std::string RandomHex(size_t Digits);
