/*
 * Keeps a running sum within each group, so the weight of a leading run takes one lookup and one
 * addition.
 */
#include "core/GroupWeights.h"

GroupWeights::GroupWeights(const DigestGroups& Groups, std::vector<int32_t> Weights)
    : m_weights(std::move(Weights)), m_beforeInGroup(m_weights.size()) {
    for (int entry = 0; entry < Groups.EntryCount(); ++entry) {
        const GroupMembers group = Groups.GroupOf(entry);
        // Each group is summed once, from its first member.
        if (group.front() != entry)
            continue;
        int64_t total = 0;
        for (const int member : group) {
            // Weights 5, 3, 4 store 0, 5, 8; the first two members then weigh 5 + 3 = 8.
            m_beforeInGroup[member] = total;
            total += m_weights[member];
        }
    }
}

int64_t GroupWeights::OfFirstMembers(const GroupMembers& Group, size_t Count) const {
    if (Count == 0)
        return 0;
    const int last = Group[Count - 1];
    return m_beforeInGroup[last] + m_weights[last];
}
