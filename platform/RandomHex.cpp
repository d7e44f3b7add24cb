/*
 * Formats 128 bits of kernel randomness, or failing that a clock reading and a stack address, as
 * hexadecimal and returns the leading digits.
 */
#include "platform/RandomHex.h"

#include <sys/random.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

std::string RandomHex(size_t Digits) {
    uint64_t random[2] = {};
    if (getrandom(random, sizeof random, 0) != sizeof random) {
        // Without the kernel's randomness, the clock still keeps two passes apart.
        random[0] =
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        random[1] = reinterpret_cast<uintptr_t>(&random) * 0x9E3779B97F4A7C15u;
    }
    // Two values of 16 digits each, and the terminating zero.
    char hex[33];
    std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(random[0]),
                  static_cast<unsigned long long>(random[1]));
    // Eight digits are the upper half of random[0]; random[1] shows only past sixteen.
    return std::string(hex, Digits);
}
