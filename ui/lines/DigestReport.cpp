/*
 * Answers for any line of the report, or the length of any range, without storing the text. The
 * constructor walks the entries once, adding up lines and characters and leaving marks on the way;
 * Line and LengthBefore then both rely on PlaceOf to turn a line number into an entry and its
 * block. Totals and marks are never recomputed, so the scan behind m_names must stay as it was at
 * construction. Lengths leave out line breaks.
 */
#include "ui/lines/DigestReport.h"

#include "ui/lines/UserTexts.h"

#include <algorithm>

namespace {

// An MD5 digest is 16 bytes, each written as two hex digits.
constexpr int kDigestTextLength = 32;

} // namespace

DigestReport::DigestReport(std::shared_ptr<const ShownNames> Names)
    : m_names(std::move(Names)),
      m_headerLength(DigestLineStart().size() + kDigestTextLength + DigestLineEnd().size()),
      m_fileLineStart(FileLineStart().size()) {
    const int count = m_names->Scan().Groups.EntryCount();
    m_marks.reserve(static_cast<size_t>(count / kStride) + 1);
    for (int entry = 0; entry < count; ++entry) {
        // The mark is taken before this block is added to the totals, so it holds what precedes
        // the block.
        if (entry % kStride == 0)
            m_marks.push_back({m_lines, m_length});
        const int64_t lines = BlockLines(entry);
        m_lines += lines;
        m_length += LengthInBlock(entry, lines);
    }
}

int64_t DigestReport::BlockLines(int Entry) const {
    return static_cast<int64_t>(m_names->Scan().Groups.GroupOf(Entry).size()) + 3;
}

int64_t DigestReport::LengthInBlock(int Entry, int64_t Lines) const {
    if (Lines == 0)
        return 0;
    const GroupMembers group = m_names->Scan().Groups.GroupOf(Entry);
    // The header and the blank line under it come before the names, and the closing blank line
    // adds no member. For a group of 3, a block of 6 lines, Lines = 1 gives 0 members, 4 gives 2,
    // and 6 gives 4 clamped to 3.
    const size_t members =
        static_cast<size_t>(std::clamp<int64_t>(Lines - 2, 0, static_cast<int64_t>(group.size())));
    return m_headerLength + static_cast<int64_t>(members) * m_fileLineStart +
           m_names->Lengths().OfFirstMembers(group, members);
}

DigestReport::Place DigestReport::PlaceOf(int64_t Line) const {
    const auto after =
        std::upper_bound(m_marks.begin(), m_marks.end(), Line,
                         [](int64_t Wanted, const Mark& M) { return Wanted < M.line; });
    const size_t mark = static_cast<size_t>(after - m_marks.begin()) - 1;
    Place place{static_cast<int>(mark) * kStride, m_marks[mark]};
    const int count = m_names->Scan().Groups.EntryCount();
    for (;;) {
        const int64_t lines = BlockLines(place.entry);
        if (Line < place.block.line + lines || place.entry + 1 == count)
            return place;
        place.block.length += LengthInBlock(place.entry, lines);
        place.block.line += lines;
        ++place.entry;
    }
}

int64_t DigestReport::LengthBefore(int64_t Line) const {
    // A range that ends with the report asks for this position. It also answers for an empty
    // report, where PlaceOf would have no mark to start from.
    if (Line >= m_lines)
        return m_length;
    const Place place = PlaceOf(Line);
    return place.block.length + LengthInBlock(place.entry, Line - place.block.line);
}

QString DigestReport::Line(int64_t Index) const {
    const Place place = PlaceOf(Index);
    const int64_t inBlock = Index - place.block.line;
    const GroupMembers group = m_names->Scan().Groups.GroupOf(place.entry);
    if (inBlock == 0)
        return DigestLineStart() +
               QString::fromStdString(DigestText(m_names->Scan().Digests[place.entry])) +
               DigestLineEnd();
    if (inBlock == 1 || inBlock == static_cast<int64_t>(group.size()) + 2)
        return QString();
    return FileLineStart() + m_names->Name(group[static_cast<size_t>(inBlock - 2)]);
}

int DigestReport::LongestLine() const {
    return std::max<int>(m_headerLength, m_fileLineStart + m_names->LongestName());
}
