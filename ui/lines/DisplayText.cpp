/*
 * Turns file-name bytes into one line of text, or counts that line's characters without building
 * it. Plain ASCII takes a short cut in both functions; other names go through WalkShown, which
 * decodes the bytes and decides for each character whether it is shown or escaped. Sharing that
 * walk keeps the two results in step, but the counts in DisplayLength also depend on the format
 * AppendEscaped writes.
 */
#include "ui/lines/DisplayText.h"

#include "digest/Md5Digest.h"

namespace {

bool IsPlainAscii(std::string_view Bytes) {
    for (const char c : Bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Whatever MustEscape rejects below 0x80 has to fail here too, or the short cut would show
        // it raw. The backslash is included so that a name containing the text \x41 is not taken
        // for an escaped byte.
        if (byte < 0x20 || byte >= 0x7F || byte == '\\')
            return false;
    }
    return true;
}

// Length of the valid UTF-8 sequence at Bytes[At], or 0.
size_t ValidSequenceLength(std::string_view Bytes, size_t At, char32_t& CodePoint) {
    const unsigned char lead = static_cast<unsigned char>(Bytes[At]);
    size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        CodePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, CodePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, CodePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, CodePoint = lead & 0x07;
    } else {
        // These leads start no valid sequence: 80 to BF are continuation bytes, C0 and C1 could
        // only begin overlong forms, and F5 to FF lie beyond U+10FFFF.
        return 0;
    }
    if (At + length > Bytes.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(Bytes[At + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte brings six bits: C3 A9 starts as 3, then (3 << 6) | 0x29 gives
        // 0xE9, é.
        CodePoint = (CodePoint << 6) | (next & 0x3F);
    }
    const bool surrogate = CodePoint >= 0xD800 && CodePoint <= 0xDFFF;
    // Overlong forms pass the checks above: E0 80 AF decodes to 0x2F, below the minimum of 0x800
    // for three bytes. Surrogates are not valid in UTF-8 either.
    if (CodePoint < minimum || CodePoint > 0x10FFFF || surrogate)
        return 0;
    return length;
}

// Invisible format characters: the bidirectional controls, which can show a name's end before
// its start, and the zero-width ones, which make two names look alike.
bool IsInvisibleFormat(char32_t CodePoint) {
    return CodePoint == 0x061C || (CodePoint >= 0x200B && CodePoint <= 0x200F) ||
           (CodePoint >= 0x202A && CodePoint <= 0x202E) ||
           (CodePoint >= 0x2060 && CodePoint <= 0x2064) ||
           (CodePoint >= 0x2066 && CodePoint <= 0x2069) || CodePoint == 0xFEFF;
}

bool MustEscape(char32_t CodePoint) {
    return CodePoint < 0x20 || (CodePoint >= 0x7F && CodePoint <= 0x9F) || CodePoint == '\\' ||
           CodePoint == 0x2028 || CodePoint == 0x2029 || IsInvisibleFormat(CodePoint);
}

void AppendEscaped(QString& Text, std::string_view Bytes, size_t At, size_t Length) {
    // The original bytes are written, not the code point: U+200B appears as \xE2\x80\x8B.
    for (size_t i = At; i < At + Length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(Bytes[i]);
        Text += QLatin1String("\\x");
        Text += QLatin1Char(kHexDigits[byte >> 4]);
        Text += QLatin1Char(kHexDigits[byte & 0xF]);
    }
}

// Calls Escaped(At, Length) for each run of bytes shown as \xHH and Shown(CodePoint) for each
// character shown as it is, in order.
template <class EscapedRun, class ShownCharacter>
void WalkShown(std::string_view Bytes, EscapedRun&& Escaped, ShownCharacter&& Shown) {
    size_t at = 0;
    while (at < Bytes.size()) {
        char32_t codePoint = 0;
        const size_t length = ValidSequenceLength(Bytes, at, codePoint);
        if (length == 0) {
            // Only one byte is given up, so decoding resumes at the very next one: C3 41 shows as
            // \xC3A, with the A kept.
            Escaped(at, 1);
            at += 1;
        } else {
            if (MustEscape(codePoint))
                Escaped(at, length);
            else
                Shown(codePoint);
            at += length;
        }
    }
}

} // namespace

QString DisplayText(std::string_view Bytes) {
    if (IsPlainAscii(Bytes))
        return QString::fromLatin1(Bytes.data(), static_cast<qsizetype>(Bytes.size()));

    QString text;
    text.reserve(static_cast<qsizetype>(Bytes.size()));
    WalkShown(
        Bytes, [&](size_t At, size_t Length) { AppendEscaped(text, Bytes, At, Length); },
        [&](char32_t CodePoint) { text += QString::fromUcs4(&CodePoint, 1); });
    return text;
}

int DisplayLength(std::string_view Bytes) {
    if (IsPlainAscii(Bytes))
        return static_cast<int>(Bytes.size());
    size_t length = 0;
    // An escaped byte takes four characters, and a code point from 0x10000 up takes two UTF-16
    // units in a QString. The bytes C3 A9 5C count 1 + 4 = 5.
    WalkShown(
        Bytes, [&](size_t, size_t Run) { length += 4 * Run; },
        [&](char32_t CodePoint) { length += CodePoint >= 0x10000 ? 2 : 1; });
    return static_cast<int>(length);
}
