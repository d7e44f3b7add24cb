#include "core/DigestGroups.h"

#include <unordered_map>

DigestGroups::DigestGroups(const std::vector<Md5Digest>& Digests) {
    std::unordered_map<Md5Digest, int, Md5DigestHash> groupOfDigest;
    groupOfDigest.reserve(Digests.size());
    m_groupOfEntry.reserve(Digests.size());
    for (const Md5Digest& digest : Digests) {
        const auto [place, added] =
            groupOfDigest.emplace(digest, static_cast<int>(m_groups.size()));
        if (added)
            m_groups.emplace_back();
        m_groups[place->second].push_back(static_cast<int>(m_groupOfEntry.size()));
        m_groupOfEntry.push_back(place->second);
    }
}
