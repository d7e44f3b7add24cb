/*
 * Makes a hidden name for a copy set aside and a visible one for a copy whose own name is taken.
 * KeptCopyName gives the same result for the same arguments, so a caller must change Counter to
 * get another.
 */
#include "AsideNames.h"

#include <sys/random.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

constexpr size_t kLongestExtension = 16;

bool IsContinuationByte(char Byte) {
    return (static_cast<unsigned char>(Byte) & 0xC0) == 0x80;
}

} // namespace

std::string PrivateCopyName(unsigned long Counter) {
    // A random part as well, so that no other process can tell the name in advance.
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != sizeof random)
        random = static_cast<uint64_t>(Counter) * 0x9E3779B97F4A7C15u;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(random));
    // The process number comes right after the prefix because OwnerGone, in the recovery, reads
    // the first digits there as the process to probe.
    return ".vostrane-doublon-vérifié-" + std::to_string(getpid()) + "-" + std::to_string(Counter) +
           "-" + hex;
}

std::string KeptCopyName(const std::string& Name, int Counter) {
    std::string::size_type dot = Name.rfind('.');
    if (dot == std::string::npos || dot == 0 || Name.size() - dot > kLongestExtension)
        dot = Name.size();
    std::string stem = Name.substr(0, dot);
    const std::string extension = Name.substr(dot);
    const std::string mark = " (conservé " + std::to_string(Counter) + ")";
    // Cannot wrap: the extension has at most 16 bytes and the mark at most 24.
    const size_t room = NAME_MAX - mark.size() - extension.size();
    if (stem.size() > room) {
        size_t cut = room;
        // stem[cut] is the first byte dropped; while it continues a character, the cut moves back
        // towards that character's first byte.
        while (cut > 0 && IsContinuationByte(stem[cut]))
            --cut;
        stem.resize(cut);
    }
    return stem + mark + extension;
}
