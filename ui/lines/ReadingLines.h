#pragma once

#include "core/NameList.h"
#include "ui/textpane/LineSource.h"

#include <cstdint>
#include <vector>

// The scan's numbered lines, "N Lecture de NAME", one for each name the scan has taken so far:
// computed from the scan's own names while they grow, never stored as text. Lengths are summed
// as the window first asks past what it measured, and kept only every kStride-th line.
class ReadingLines final : public LineSource {
public:
    explicit ReadingLines(const NameList& Names);

    int64_t LineCount() const override { return static_cast<int64_t>(m_names.size()); }
    QString Line(int64_t Index) const override;
    int64_t LengthOfLines(int64_t First, int64_t Count) const override {
        return LengthBefore(First + Count) - LengthBefore(First);
    }
    int LongestLine() const override;

private:
    static constexpr int64_t kStride = 32;

    int64_t LineLength(int64_t Index) const;
    // Measures the lines up to Lines that have not been yet.
    void MeasureUpTo(int64_t Lines) const;
    int64_t LengthBefore(int64_t Line) const;

    const NameList m_names;
    const int m_middleLength; // " Lecture de "
    // The window's thread alone asks, and what it asked for grows only.
    mutable std::vector<int64_t> m_lengthBefore; // of lines 0, kStride, 2 x kStride...
    mutable int64_t m_measured = 0;              // lines measured
    mutable int64_t m_measuredLength = 0;
    mutable int m_longest = 0;
};
