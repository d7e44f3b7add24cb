/*
 * Makes each numbered line of the scan when asked, and measures it from the counter's digits, the
 * fixed middle and the name's shown length. Measuring only moves forward; a total up to a line
 * already passed starts at the nearest checkpoint and adds at most 31 lines.
 */
#include "ui/lines/ReadingLines.h"

#include "ui/lines/DisplayText.h"
#include "ui/lines/UserTexts.h"

#include <algorithm>
#include <string>

namespace {

// Lines are counted from 1.
size_t CounterOf(int64_t Index) {
    return static_cast<size_t>(Index) + 1;
}

int DecimalLength(size_t Value) {
    return static_cast<int>(std::to_string(Value).size());
}

} // namespace

ReadingLines::ReadingLines(const NameList& Names)
    : m_names(Names), m_middleLength(ReadingLineMiddle().size()) {}

QString ReadingLines::Line(int64_t Index) const {
    return ReadingLine(CounterOf(Index), m_names.View(static_cast<size_t>(Index)));
}

int64_t ReadingLines::LineLength(int64_t Index) const {
    return DecimalLength(CounterOf(Index)) + m_middleLength +
           DisplayLength(m_names.View(static_cast<size_t>(Index)));
}

void ReadingLines::MeasureUpTo(int64_t Lines) const {
    for (; m_measured < Lines; ++m_measured) {
        if (m_measured % kStride == 0)
            m_lengthBefore.push_back(m_measuredLength);
        const int64_t length = LineLength(m_measured);
        m_measuredLength += length;
        m_longest = std::max(m_longest, static_cast<int>(length));
    }
}

int64_t ReadingLines::LengthBefore(int64_t Line) const {
    MeasureUpTo(Line);
    if (Line == m_measured)
        return m_measuredLength;
    int64_t length = m_lengthBefore[static_cast<size_t>(Line / kStride)];
    for (int64_t line = Line / kStride * kStride; line < Line; ++line)
        length += LineLength(line);
    return length;
}

int ReadingLines::LongestLine() const {
    MeasureUpTo(LineCount());
    return m_longest;
}
