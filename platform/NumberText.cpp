/*
 * Formats integers as decimal or hexadecimal text.
 */
#include "NumberText.h"

const char kHexDigits[17] = "0123456789ABCDEF";

std::string IntToStr(int64_t Value) {
    return std::to_string(Value);
}

std::string IntToHex(uint64_t Value, int Digits) {
    std::string text;
    // Runs at least once, so 0 still gives a digit; 0x1F with Digits 4 gives "001F".
    do {
        text.insert(text.begin(), kHexDigits[Value & 0xF]);
        Value >>= 4;
    } while (Value != 0);
    if (static_cast<int>(text.size()) < Digits)
        text.insert(0, Digits - text.size(), '0');
    return text;
}
