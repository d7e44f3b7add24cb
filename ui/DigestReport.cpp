/*
 * Presents the report as numbered lines without storing their text. The constructor keeps two
 * running totals for each entry's block, its first line and the text length before it; a binary
 * search on the first finds the block of a line, and the rest is worked out from the shared
 * entries.
 */
#include "DigestReport.h"

#include "UserTexts.h"

#include <algorithm>

DigestReport::DigestReport(std::shared_ptr<const ShownEntries> Entries)
    : m_entries(std::move(Entries)) {
    const int count = m_entries->Count();
    m_firstLine.reserve(count + 1);
    m_lengthBefore.reserve(count + 1);
    m_firstLine.push_back(0);
    m_lengthBefore.push_back(0);
    for (int entry = 0; entry < count; ++entry) {
        // A header, a blank line, the group's names and a closing blank line: a group of 2 takes 5
        // lines.
        const int64_t lines = static_cast<int64_t>(m_entries->GroupOf(entry).size()) + 3;
        m_firstLine.push_back(m_firstLine.back() + lines);
        m_lengthBefore.push_back(m_lengthBefore.back() + LengthInBlock(entry, lines));
    }
}

int DigestReport::EntryOfLine(int64_t Line) const {
    return static_cast<int>(std::upper_bound(m_firstLine.begin(), m_firstLine.end(), Line) -
                            m_firstLine.begin()) -
           1;
}

int DigestReport::HeaderLength(int Entry) const {
    return DigestLineStart().size() + m_entries->DigestLength(Entry) + DigestLineEnd().size();
}

// Length of the first Lines lines of a block. Line breaks are not counted, so blank lines add
// nothing.
int64_t DigestReport::LengthInBlock(int Entry, int64_t Lines) const {
    if (Lines == 0)
        return 0;
    const std::vector<int>& group = m_entries->GroupOf(Entry);
    const size_t members =
        static_cast<size_t>(std::clamp<int64_t>(Lines - 2, 0, static_cast<int64_t>(group.size())));
    return HeaderLength(Entry) + static_cast<int64_t>(members) * FileLineStart().size() +
           m_entries->NamesOfFirstMembers(group, members);
}

int64_t DigestReport::LengthBefore(int64_t Line) const {
    // Past the last line there is no entry whose group could be looked up.
    if (Line >= LineCount())
        return m_lengthBefore.back();
    const int entry = EntryOfLine(Line);
    return m_lengthBefore[entry] + LengthInBlock(entry, Line - m_firstLine[entry]);
}

QString DigestReport::Line(int64_t Index) const {
    const int entry = EntryOfLine(Index);
    const int64_t inBlock = Index - m_firstLine[entry];
    const std::vector<int>& group = m_entries->GroupOf(entry);
    if (inBlock == 0)
        return DigestLineStart() + m_entries->Digest(entry) + DigestLineEnd();
    if (inBlock == 1 || inBlock == static_cast<int64_t>(group.size()) + 2)
        return QString();
    return FileLineStart() + m_entries->Name(group[inBlock - 2]);
}

int DigestReport::LongestLine() const {
    return std::max(DigestLineStart().size() + m_entries->LongestDigest() + DigestLineEnd().size(),
                    FileLineStart().size() + m_entries->LongestName());
}
