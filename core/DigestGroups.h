#pragma once

#include "digest/Md5Digest.h"

#include <cstddef>
#include <vector>

// The members of one group: entry indices in listing order.
class GroupMembers {
public:
    GroupMembers(const int* First, const int* End) : m_first(First), m_end(End) {}
    const int* begin() const { return m_first; }
    const int* end() const { return m_end; }
    size_t size() const { return static_cast<size_t>(m_end - m_first); }
    int front() const { return *m_first; }
    int operator[](size_t Member) const { return m_first[Member]; }

private:
    const int* m_first;
    const int* m_end;
};

// Entries grouped by equal digest, each group in listing order, so that the report and the
// removal cost O(n) plus what they write. Three integers an entry: its group, its place among
// the grouped entries, and at most one group start.
class DigestGroups {
public:
    DigestGroups() = default;
    explicit DigestGroups(const std::vector<Md5Digest>& Digests);

    int EntryCount() const { return static_cast<int>(m_groupOfEntry.size()); }
    // Every entry whose digest equals that of Entry, Entry included.
    GroupMembers GroupOf(int Entry) const {
        const int group = m_groupOfEntry[Entry];
        return {m_members.data() + m_groupStart[group], m_members.data() + m_groupStart[group + 1]};
    }

private:
    std::vector<int> m_groupOfEntry; // numbered in the order of their first members
    std::vector<int> m_members;      // entries, group after group
    std::vector<int> m_groupStart;   // in m_members, of each group, then the total
};
