#pragma once

#include "ui/lines/ShownNames.h"
#include "ui/textpane/LineSource.h"

#include <memory>
#include <vector>

// The report under each entry's digest: a group of m entries gives m blocks of m + 3 lines
// ("MD5 : D :", "", m x "Fichier : NAME", ""). Lines are computed from the scan, with a running
// count of lines and of text length per entry: memory grows with the entries only.
class DigestReport final : public LineSource {
public:
    explicit DigestReport(std::shared_ptr<const ShownNames> Names);

    int64_t LineCount() const override { return m_firstLine.back(); }
    QString Line(int64_t Index) const override;
    int64_t LengthOfLines(int64_t First, int64_t Count) const override {
        return LengthBefore(First + Count) - LengthBefore(First);
    }
    int LongestLine() const override;

private:
    int EntryOfLine(int64_t Line) const;
    int HeaderLength() const;
    // Length of the first Lines lines of Entry's block.
    int64_t LengthInBlock(int Entry, int64_t Lines) const;
    int64_t LengthBefore(int64_t Line) const;

    std::shared_ptr<const ShownNames> m_names;
    std::vector<int64_t> m_firstLine;    // of each entry's block, then the total
    std::vector<int64_t> m_lengthBefore; // of each entry's block, then the total
};
