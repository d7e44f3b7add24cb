#pragma once

#include "ui/lines/ShownNames.h"
#include "ui/textpane/LineSource.h"

#include <memory>
#include <vector>

// The report under each entry's digest: a group of m entries gives m blocks of m + 3 lines
// ("MD5 : D :", "", m x "Fichier : NAME", ""). Lines are computed from the scan. A block's lines
// and length follow from its group at once, so only every kStride-th block's first line and
// the length before it are kept: a line is found from the nearest such mark in a few steps.
class DigestReport final : public LineSource {
public:
    explicit DigestReport(std::shared_ptr<const ShownNames> Names);

    int64_t LineCount() const override { return m_lines; }
    QString Line(int64_t Index) const override;
    int64_t LengthOfLines(int64_t First, int64_t Count) const override {
        return LengthBefore(First + Count) - LengthBefore(First);
    }
    int LongestLine() const override;

private:
    static constexpr int kStride = 16;
    struct Mark {
        int64_t line;   // the first of the block
        int64_t length; // of the lines before it
    };
    struct Place {
        int entry;
        Mark block; // where the entry's block starts
    };

    int64_t BlockLines(int Entry) const;
    // Length of the first Lines lines of Entry's block.
    int64_t LengthInBlock(int Entry, int64_t Lines) const;
    // The block that holds Line; past the end, the last.
    Place PlaceOf(int64_t Line) const;
    int64_t LengthBefore(int64_t Line) const;

    std::shared_ptr<const ShownNames> m_names;
    const int m_headerLength;  // "MD5 : D :"
    const int m_fileLineStart; // "Fichier : "
    std::vector<Mark> m_marks; // of the blocks of entries 0, kStride, 2 x kStride...
    int64_t m_lines = 0;
    int64_t m_length = 0;
};
