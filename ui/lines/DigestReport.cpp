#include "ui/lines/DigestReport.h"

#include "ui/lines/UserTexts.h"
#include "ui/textpane/RangeIndex.h"

#include <algorithm>

namespace {

constexpr int kDigestTextLength = 32;

} // namespace

DigestReport::DigestReport(std::shared_ptr<const ShownNames> Names) : m_names(std::move(Names)) {
    const DigestGroups& groups = m_names->Scan().Groups;
    const int count = groups.EntryCount();
    m_firstLine.reserve(static_cast<size_t>(count) + 1);
    m_lengthBefore.reserve(static_cast<size_t>(count) + 1);
    m_firstLine.push_back(0);
    m_lengthBefore.push_back(0);
    for (int entry = 0; entry < count; ++entry) {
        const int64_t lines = static_cast<int64_t>(groups.GroupOf(entry).size()) + 3;
        m_firstLine.push_back(m_firstLine.back() + lines);
        m_lengthBefore.push_back(m_lengthBefore.back() + LengthInBlock(entry, lines));
    }
}

int DigestReport::EntryOfLine(int64_t Line) const {
    return static_cast<int>(RangeHolding(m_firstLine, Line));
}

int DigestReport::HeaderLength() const {
    return DigestLineStart().size() + kDigestTextLength + DigestLineEnd().size();
}

int64_t DigestReport::LengthInBlock(int Entry, int64_t Lines) const {
    if (Lines == 0)
        return 0;
    const std::vector<int>& group = m_names->Scan().Groups.GroupOf(Entry);
    const size_t members =
        static_cast<size_t>(std::clamp<int64_t>(Lines - 2, 0, static_cast<int64_t>(group.size())));
    return HeaderLength() + static_cast<int64_t>(members) * FileLineStart().size() +
           m_names->Lengths().OfFirstMembers(group, members);
}

int64_t DigestReport::LengthBefore(int64_t Line) const {
    if (Line >= LineCount())
        return m_lengthBefore.back();
    const int entry = EntryOfLine(Line);
    return m_lengthBefore[entry] + LengthInBlock(entry, Line - m_firstLine[entry]);
}

QString DigestReport::Line(int64_t Index) const {
    const int entry = EntryOfLine(Index);
    const int64_t inBlock = Index - m_firstLine[entry];
    const std::vector<int>& group = m_names->Scan().Groups.GroupOf(entry);
    if (inBlock == 0)
        return DigestLineStart() +
               QString::fromStdString(DigestText(m_names->Scan().Digests[entry])) + DigestLineEnd();
    if (inBlock == 1 || inBlock == static_cast<int64_t>(group.size()) + 2)
        return QString();
    return FileLineStart() + m_names->Name(group[inBlock - 2]);
}

int DigestReport::LongestLine() const {
    return std::max<int>(HeaderLength(), FileLineStart().size() + m_names->LongestName());
}
