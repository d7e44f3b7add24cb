/*
 * Builds the names by which a removal's leftovers can be told later, and recognises them by prefix
 * alone. What PassFolderName makes satisfies IsPassFolderName; what IsEarlierAsideName accepts can
 * go to RecoveredName. Only strings are handled, no file is touched.
 */
#include "core/recovery/AsideNames.h"

#include <sys/random.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

constexpr size_t kLongestExtension = 16;
const std::string kPassFolderPrefix = ".vostrane-en-cours-";
const std::string kEarlierAsidePrefix = ".vostrane-doublon-vérifié-";

bool IsContinuationByte(char Byte) {
    return (static_cast<unsigned char>(Byte) & 0xC0) == 0x80;
}

// A name equal to the bare prefix does not match, so what follows the prefix is never empty.
bool StartsWith(const std::string& Name, const std::string& Prefix) {
    return Name.size() > Prefix.size() && Name.compare(0, Prefix.size(), Prefix) == 0;
}

} // namespace

std::string PassFolderName() {
    uint64_t random[2] = {};
    if (getrandom(random, sizeof random, 0) != sizeof random) {
        // Without the kernel's randomness, the clock still keeps two passes apart.
        random[0] =
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        random[1] = reinterpret_cast<uintptr_t>(&random) * 0x9E3779B97F4A7C15u;
    }
    char hex[33];
    std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(random[0]),
                  static_cast<unsigned long long>(random[1]));
    return kPassFolderPrefix + hex;
}

bool IsPassFolderName(const std::string& Name) {
    return StartsWith(Name, kPassFolderPrefix);
}

const std::string& AtWorkMarkName() {
    static const std::string name = ".vostrane-au-travail";
    return name;
}

bool IsEarlierAsideName(const std::string& Name) {
    return StartsWith(Name, kEarlierAsidePrefix);
}

// Only for a name that IsEarlierAsideName accepted: substr throws std::out_of_range on one shorter
// than the prefix.
std::string RecoveredName(const std::string& EarlierAsideName) {
    return "vostrane-récupéré-" + EarlierAsideName.substr(kEarlierAsidePrefix.size());
}

std::string NumberedName(const std::string& Name, long Counter, size_t LongestName) {
    std::string::size_type dot = Name.rfind('.');
    // The limit counts the dot, and a name like ".hidden" is all stem.
    if (dot == std::string::npos || dot == 0 || Name.size() - dot > kLongestExtension)
        dot = Name.size();
    std::string stem = Name.substr(0, dot);
    const std::string extension = Name.substr(dot);
    const std::string mark = " (conservé " + std::to_string(Counter) + ")";
    const size_t taken = mark.size() + extension.size();
    // With LongestName 255, Counter 2 and ".jpg", the mark takes 14 bytes and the extension 4,
    // leaving 237 for the stem. The test keeps the unsigned subtraction from wrapping.
    const size_t room = LongestName > taken ? LongestName - taken : 0;
    if (stem.size() > room) {
        size_t cut = room;
        while (cut > 0 && IsContinuationByte(stem[cut]))
            --cut;
        stem.resize(cut);
    }
    return stem + mark + extension;
}
