#pragma once

#include "StringList.h"

#include <vector>

// Entries grouped by equal digest text, each group in listing order; built in one pass so that
// the report and the removal cost O(n) plus what they write.
class DigestGroups {
public:
    explicit DigestGroups(const TStringList& Digests);
    // The indices of every entry whose digest equals that of entry Index, Index included.
    const std::vector<int>& GroupOf(int Index) const { return m_groups[m_groupOfEntry[Index]]; }

private:
    std::vector<std::vector<int>> m_groups;
    std::vector<int> m_groupOfEntry;
};
