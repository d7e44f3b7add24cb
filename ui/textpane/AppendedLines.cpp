/*
 * Appends each line's UTF-8 to one buffer and reads it back between two end offsets. Lengths are
 * summed apart in UTF-16 units: "é" takes 2 bytes but counts 1.
 */
#include "ui/textpane/AppendedLines.h"

#include <algorithm>

void AppendedLines::Append(const QString& Line) {
    const QByteArray bytes = Line.toUtf8();
    m_bytes.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    m_byteEnd.push_back(m_bytes.size());
    m_lengthEnd.push_back((m_lengthEnd.empty() ? 0 : m_lengthEnd.back()) + Line.size());
    m_longest = std::max(m_longest, static_cast<int>(Line.size()));
}

QString AppendedLines::Line(int64_t Index) const {
    const uint64_t begin = Index == 0 ? 0 : m_byteEnd[Index - 1];
    return QString::fromUtf8(m_bytes.data() + begin,
                             static_cast<qsizetype>(m_byteEnd[Index] - begin));
}

int64_t AppendedLines::LengthOfLines(int64_t First, int64_t Count) const {
    // With First and Count both 0, the last index below would be -1.
    if (Count <= 0)
        return 0;
    const int64_t before = First == 0 ? 0 : m_lengthEnd[First - 1];
    return m_lengthEnd[First + Count - 1] - before;
}
