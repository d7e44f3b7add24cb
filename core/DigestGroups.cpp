#include "DigestGroups.h"

#include "StringList.h"

void DigestGroups::Add(const std::string& Digest) {
    const auto [place, added] = m_groupOfDigest.emplace(Digest, static_cast<int>(m_groups.size()));
    if (added)
        m_groups.emplace_back();
    m_groups[place->second].push_back(static_cast<int>(m_groupOfEntry.size()));
    m_groupOfEntry.push_back(place->second);
}

DigestGroups GroupDigests(const TStringList& Digests, const std::function<void()>& BetweenEntries) {
    DigestGroups groups;
    const int count = Digests.Count();
    for (int index = 0; index < count; ++index) {
        groups.Add(Digests[index]);
        BetweenEntries();
    }
    return groups;
}
