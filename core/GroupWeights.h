#pragma once

#include "core/DigestGroups.h"

#include <cstdint>
#include <vector>

// A weight for each entry, summed within its group, so that a view measures any leading run of
// a group's members at once: the length of the names a report or a log shows, without making
// its lines.
class GroupWeights {
public:
    GroupWeights(const DigestGroups& Groups, std::vector<int32_t> Weights);

    int64_t Of(int Entry) const { return m_weights[Entry]; }
    // Total weight of the first Count members of Group.
    int64_t OfFirstMembers(const GroupMembers& Group, size_t Count) const;

private:
    std::vector<int32_t> m_weights;
    std::vector<int64_t> m_beforeInGroup; // of the members of each entry's group before it
};
