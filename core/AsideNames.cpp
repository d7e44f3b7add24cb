/*
 * Builds the names for copies set aside: a hidden one told apart by process ID and counter, and a
 * visible one with a mark between stem and extension, its stem shortened so that the whole fits in
 * NAME_MAX bytes.
 */
#include "AsideNames.h"

#include <unistd.h>

#include <climits>

namespace {

constexpr size_t kLongestExtension = 16;

bool IsContinuationByte(char Byte) {
    return (static_cast<unsigned char>(Byte) & 0xC0) == 0x80;
}

} // namespace

std::string PrivateCopyName(unsigned long Counter) {
    return ".vostrane-doublon-vérifié-" + std::to_string(getpid()) + "-" + std::to_string(Counter);
}

std::string KeptCopyName(const std::string& Name, int Counter) {
    std::string::size_type dot = Name.rfind('.');
    if (dot == std::string::npos || dot == 0 || Name.size() - dot > kLongestExtension)
        dot = Name.size();
    std::string stem = Name.substr(0, dot);
    const std::string extension = Name.substr(dot);
    const std::string mark = " (conservé " + std::to_string(Counter) + ")";
    const size_t room = NAME_MAX - mark.size() - extension.size();
    if (stem.size() > room) {
        size_t cut = room;
        // Cutting inside a UTF-8 character would leave half of it, so the cut moves back to that
        // character's first byte.
        while (cut > 0 && IsContinuationByte(stem[cut]))
            --cut;
        stem.resize(cut);
    }
    return stem + mark + extension;
}
