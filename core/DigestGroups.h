#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class TStringList;

// Entries grouped by equal digest text, each group in listing order, so that the report and the
// removal cost O(n) plus what they write.
class DigestGroups {
public:
    // Adds the next entry, whose index is the number of entries added before it.
    void Add(const std::string& Digest);
    // The indices of every entry whose digest equals that of entry Index, Index included.
    const std::vector<int>& GroupOf(int Index) const { return m_groups[m_groupOfEntry[Index]]; }

private:
    std::unordered_map<std::string, int> m_groupOfDigest;
    std::vector<std::vector<int>> m_groups;
    std::vector<int> m_groupOfEntry;
};

// Groups every digest of the list, calling BetweenEntries after each one so that the window
// stays live while a large list is grouped.
DigestGroups GroupDigests(const TStringList& Digests, const std::function<void()>& BetweenEntries);
