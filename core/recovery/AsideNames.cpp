/*
 * Builds the names under which copies, subfolders and tokens are set aside on disk, and recognises
 * and decodes them again. Each recogniser tests the same prefix and digit count that its maker
 * writes, so the two must change together, or names already on disk are no longer known. A file's
 * own name travels percent-spelled behind a prefix, and OwnNameOf undoes that or falls back to a
 * visible substitute. AsciiName and NumberedName derive visible names instead, working through
 * UTF-8 byte by byte.
 */
#include "core/recovery/AsideNames.h"

#include "platform/RandomHex.h"
#include "platform/StorageRules.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

// Counts the dot too, so at most fifteen bytes may follow it; a longer tail is treated as part of
// the stem.
constexpr size_t kLongestExtension = 16;
const std::string kPassFolderPrefix = ".vostrane-en-cours-";
const std::string kLoneAsidePrefix = ".vostrane-a-part-";
const std::string kSpelledPrefix = ".=";
const std::string kEarlierAsidePrefix = ".vostrane-doublon-vérifié-";
const std::string kToken = ".vostrane-jeton";
constexpr size_t kLoneRandomDigits = 16;

bool IsContinuationByte(char Byte) {
    return (static_cast<unsigned char>(Byte) & 0xC0) == 0x80;
}

// The size test is strict: a bare prefix does not match, so whatever is cut off after a match is
// never empty.
bool StartsWith(const std::string& Name, const std::string& Prefix) {
    return Name.size() > Prefix.size() && Name.compare(0, Prefix.size(), Prefix) == 0;
}

// Name is Prefix followed by Digits lowercase hexadecimal digits, then by nothing or by "-" and
// more: as the program writes its own names, never as a user's that only begins alike.
bool IsOwnName(const std::string& Name, const std::string& Prefix, size_t Digits, bool MoreAfter) {
    if (!StartsWith(Name, Prefix) || Name.size() < Prefix.size() + Digits)
        return false;
    // Uppercase digits are refused; isupper sees only a byte that isxdigit has accepted.
    for (size_t at = Prefix.size(); at < Prefix.size() + Digits; ++at)
        if (!std::isxdigit(static_cast<unsigned char>(Name[at])) || std::isupper(Name[at]))
            return false;
    const std::string rest = Name.substr(Prefix.size() + Digits);
    return MoreAfter ? rest.size() > 1 && rest[0] == '-' : rest.empty();
}

bool KeptAsItIs(char Byte) {
    return (Byte >= 'a' && Byte <= 'z') || (Byte >= 'A' && Byte <= 'Z') ||
           (Byte >= '0' && Byte <= '9') || Byte == '-' || Byte == '_' || Byte == '.';
}

// Every byte but letters, digits, "-", "_" and "." as "%XX".
std::string Spelled(const std::string& Name) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string spelled;
    for (const char byte : Name) {
        if (KeptAsItIs(byte)) {
            spelled += byte;
            continue;
        }
        // Without the cast, a byte from 0x80 up could be negative where char is signed, and its
        // shift would index before kDigits. "é", bytes C3 A9, becomes "%C3%A9"; "%" itself becomes
        // "%25", so a "%" in a spelling can only start an escape.
        const auto value = static_cast<unsigned char>(byte);
        spelled += '%';
        spelled += kDigits[value >> 4];
        spelled += kDigits[value & 15];
    }
    return spelled;
}

int HexValue(char Digit) {
    if (Digit >= '0' && Digit <= '9')
        return Digit - '0';
    if (Digit >= 'A' && Digit <= 'F')
        return Digit - 'A' + 10;
    if (Digit >= 'a' && Digit <= 'f')
        return Digit - 'a' + 10;
    return -1;
}

// The name Spelled gave, or empty when Text is no such spelling.
std::string Unspelled(const std::string& Text) {
    std::string name;
    for (size_t at = 0; at < Text.size(); ++at) {
        if (Text[at] != '%') {
            name += Text[at];
            continue;
        }
        // Both digits must lie inside Text: a "%" with fewer than two bytes after it makes the
        // whole spelling invalid.
        const int high = at + 2 < Text.size() ? HexValue(Text[at + 1]) : -1;
        const int low = high >= 0 ? HexValue(Text[at + 2]) : -1;
        if (low < 0)
            return {};
        name += static_cast<char>(high * 16 + low);
        at += 2;
    }
    // "%00" would decode to a NUL, at which a system call taking a C string would cut the name
    // short.
    return name.find('\0') == std::string::npos ? name : std::string();
}

// The ASCII letters of the code points U+00C0 to U+00FF, as French and its neighbours use them.
const char* const kLatinLetters[64] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
    "D", "N", "O", "O", "O", "O", "O",  "x", "O", "U", "U", "U", "U", "Y", "Th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  "-", "o", "u", "u", "u", "u", "y", "th", "y",
};

std::string AsciiOfCodePoint(uint32_t CodePoint) {
    if (CodePoint >= 0xC0 && CodePoint <= 0xFF)
        return kLatinLetters[CodePoint - 0xC0];
    if (CodePoint == 0x152)
        return "OE";
    if (CodePoint == 0x153)
        return "oe";
    if (CodePoint == 0x178)
        return "Y";
    return "_";
}

// The code point of the UTF-8 sequence at Name[At], and its length; 0 for a byte that starts
// none.
uint32_t CodePointAt(const std::string& Name, size_t At, size_t& Length) {
    const auto lead = static_cast<unsigned char>(Name[At]);
    Length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A stray continuation byte or a truncated sequence uses up one byte only, so the caller moves
    // on and tries the next byte afresh.
    if (Length == 1 || At + Length > Name.size()) {
        Length = 1;
        return 0;
    }
    // The mask keeps the lead byte's payload bits. For "É", C3 89: C3 & 1F is 3, then 3 << 6 | 9
    // is C9, which kLatinLetters turns into "E".
    uint32_t point = lead & (0x7F >> Length);
    for (size_t next = 1; next < Length; ++next) {
        if (!IsContinuationByte(Name[At + next])) {
            Length = 1;
            return 0;
        }
        point = (point << 6) | (static_cast<unsigned char>(Name[At + next]) & 0x3F);
    }
    return point;
}

} // namespace

std::string PassFolderName() {
    return kPassFolderPrefix + RandomHex(32);
}

bool IsPassFolderName(const std::string& Name) {
    return IsOwnName(Name, kPassFolderPrefix, 32, false);
}

const std::string& AtWorkMarkName() {
    static const std::string name = ".vostrane-au-travail";
    return name;
}

const std::string& TokenName() {
    return kToken;
}

std::string TakenTokenName() {
    return kToken + "-" + RandomHex(16);
}

bool IsTokenName(const std::string& Name) {
    return Name == kToken || IsOwnName(Name, kToken + "-", 16, false);
}

std::string SpelledAsideName(const std::string& Name) {
    return kSpelledPrefix + Spelled(Name);
}

std::string LoneAsideName(const std::string& Name, size_t LongestName) {
    // Prefix, digits and dash take 34 bytes, so a limit of 255 leaves 221 for the spelling, where
    // each "é" costs six.
    std::string lone = kLoneAsidePrefix + RandomHex(kLoneRandomDigits) + "-" + Spelled(Name);
    return lone.size() <= LongestName ? lone : std::string();
}

bool IsLoneAsideName(const std::string& Name) {
    return IsOwnName(Name, kLoneAsidePrefix, kLoneRandomDigits, true);
}

std::string OwnNameOf(const std::string& AsideName) {
    std::string own = AsideName;
    if (StartsWith(AsideName, kSpelledPrefix))
        own = Unspelled(AsideName.substr(kSpelledPrefix.size()));
    else if (IsLoneAsideName(AsideName))
        own = Unspelled(AsideName.substr(
            std::min(AsideName.size(), kLoneAsidePrefix.size() + kLoneRandomDigits + 1)));
    // A spelling no pass wrote: the file keeps a visible name all the same.
    const bool aName = !own.empty() && own != "." && own != ".." &&
                       own.find('/') == std::string::npos && (own[0] != '.' || own != AsideName);
    // A slash, "." or ".." would lead outside the folder or name no file, and a hidden name that
    // decoding left unchanged would stay out of sight. ".=a%2Fb" decodes to "a/b", so it becomes
    // "vostrane-recupere-%3Da%252Fb".
    return aName ? own : "vostrane-recupere-" + Spelled(AsideName.substr(1));
}

std::string ClockTrialName() {
    return TrialName("horloge-" + RandomHex(16));
}

bool IsEarlierAsideName(const std::string& Name) {
    return StartsWith(Name, kEarlierAsidePrefix);
}

std::string RecoveredName(const std::string& EarlierAsideName) {
    // Needs a name that IsEarlierAsideName accepts; substr throws on one shorter than the prefix.
    return "vostrane-récupéré-" + EarlierAsideName.substr(kEarlierAsidePrefix.size());
}

std::string AsciiName(const std::string& Name) {
    std::string ascii;
    for (size_t at = 0, length = 1; at < Name.size(); at += length) {
        if (static_cast<unsigned char>(Name[at]) < 0x80) {
            length = 1;
            ascii += Name[at];
            continue;
        }
        // CodePointAt sets length, which the loop then steps by. No replacement is longer than the
        // bytes it stands for, so the result never outgrows Name.
        ascii += AsciiOfCodePoint(CodePointAt(Name, at, length));
    }
    return ascii;
}

std::string NumberedName(const std::string& Name, long Counter, size_t LongestName,
                         bool AsciiOnly) {
    std::string::size_type dot = Name.rfind('.');
    // A leading dot marks a hidden file, not an extension: ".profile" is all stem.
    if (dot == std::string::npos || dot == 0 || Name.size() - dot > kLongestExtension)
        dot = Name.size();
    std::string stem = Name.substr(0, dot);
    const std::string extension = Name.substr(dot);
    const std::string mark =
        (AsciiOnly ? " (conserve " : " (conservé ") + std::to_string(Counter) + ")";
    const size_t taken = mark.size() + extension.size();
    // The sizes are unsigned, so a plain subtraction could wrap to a huge room. With a limit of
    // 20, "photo.jpg" and " (conserve 2)" take 4 + 13 bytes, leaving 3: "pho (conserve 2).jpg".
    const size_t room = LongestName > taken ? LongestName - taken : 0;
    if (stem.size() > room) {
        size_t cut = room;
        // When the first byte dropped is a continuation byte, the cut falls inside a character; it
        // moves back to the lead byte so that the whole character goes.
        while (cut > 0 && IsContinuationByte(stem[cut]))
            --cut;
        stem.resize(cut);
    }
    return stem + mark + extension;
}
