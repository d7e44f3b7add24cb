#pragma once

#include "ui/textpane/LineSource.h"

#include <string>
#include <vector>

// Lines added one at a time, kept as UTF-8 in one buffer with their end offsets: about the
// size of the text, not a QString per line.
class AppendedLines final : public LineSource {
public:
    void Append(const QString& Line);

    int64_t LineCount() const override { return static_cast<int64_t>(m_byteEnd.size()); }
    QString Line(int64_t Index) const override;
    int64_t LengthOfLines(int64_t First, int64_t Count) const override;
    int LongestLine() const override { return m_longest; }

private:
    std::string m_bytes;
    std::vector<uint64_t> m_byteEnd;
    std::vector<int64_t> m_lengthEnd; // running total of the lines' UTF-16 lengths
    int m_longest = 0;
};
