/*
 * Gives each distinct digest a number in order of first appearance and files every entry under it,
 * so that GroupOf needs only two array lookups.
 */
#include "DigestGroups.h"

#include <string>
#include <unordered_map>

DigestGroups::DigestGroups(const TStringList& Digests) {
    const int count = Digests.Count();
    std::unordered_map<std::string, int> groupOfDigest;
    groupOfDigest.reserve(count);
    m_groupOfEntry.reserve(count);
    for (int index = 0; index < count; ++index) {
        // emplace leaves a known digest's number alone: digests x, y, x give the groups {0, 2} and
        // {1}.
        const auto [place, added] =
            groupOfDigest.emplace(Digests[index], static_cast<int>(m_groups.size()));
        if (added)
            m_groups.emplace_back();
        m_groups[place->second].push_back(index);
        m_groupOfEntry.push_back(place->second);
    }
}
