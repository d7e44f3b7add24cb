#pragma once

#include "AppendedLines.h"
#include "DigestGroups.h"

#include <string>
#include <vector>

// The scanned entries as the log shows them: names through DisplayText, digest texts, groups,
// and for each entry the total length of the names before it in its group, from which the
// generated logs measure any range of lines without building it.
class ShownEntries {
public:
    void Add(const std::string& Name, const std::string& Digest);

    int Count() const { return static_cast<int>(m_namesBefore.size()); }
    QString Name(int Entry) const { return m_names.Line(Entry); }
    int NameLength(int Entry) const { return static_cast<int>(m_names.LengthOfLines(Entry, 1)); }
    int LongestName() const { return m_names.LongestLine(); }
    QString Digest(int Entry) const { return m_digests.Line(Entry); }
    int DigestLength(int Entry) const {
        return static_cast<int>(m_digests.LengthOfLines(Entry, 1));
    }
    int LongestDigest() const { return m_digests.LongestLine(); }
    const std::vector<int>& GroupOf(int Entry) const { return m_groups.GroupOf(Entry); }
    // Total name length of the members of Entry's group listed before Entry.
    int64_t NamesBefore(int Entry) const { return m_namesBefore[Entry]; }
    // Total name length of the first Count members of Group.
    int64_t NamesOfFirstMembers(const std::vector<int>& Group, size_t Count) const {
        if (Count == Group.size())
            return NamesBefore(Group.back()) + NameLength(Group.back());
        return NamesBefore(Group[Count]);
    }

private:
    AppendedLines m_names;
    AppendedLines m_digests;
    DigestGroups m_groups;
    std::vector<int64_t> m_namesBefore;
};
