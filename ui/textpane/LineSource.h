#pragma once

#include <QString>

#include <cstdint>

// Lines a text pane shows without holding them as text: each source computes line k on demand, so a
// report of 10^8 lines costs what its files cost. A source may grow; lines once given never
// change.
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual int64_t LineCount() const = 0;
    virtual QString Line(int64_t Index) const = 0;
    // Total length in UTF-16 units of lines [First, First + Count), line ends excluded; cheap
    // whatever the count, so that a huge selection is measured without being built.
    virtual int64_t LengthOfLines(int64_t First, int64_t Count) const = 0;
    // Length of the longest line, or a bound of it taken from the names when that is cheaper;
    // for the horizontal scroll range.
    virtual int LongestLine() const = 0;
};
