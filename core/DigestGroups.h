#pragma once

#include "digest/Md5Digest.h"

#include <vector>

// Entries grouped by equal digest, each group in listing order, so that the report and the
// removal cost O(n) plus what they write.
class DigestGroups {
public:
    DigestGroups() = default;
    explicit DigestGroups(const std::vector<Md5Digest>& Digests);

    int EntryCount() const { return static_cast<int>(m_groupOfEntry.size()); }
    // The indices of every entry whose digest equals that of Entry, Entry included.
    const std::vector<int>& GroupOf(int Entry) const { return m_groups[m_groupOfEntry[Entry]]; }

private:
    std::vector<std::vector<int>> m_groups;
    std::vector<int> m_groupOfEntry;
};
