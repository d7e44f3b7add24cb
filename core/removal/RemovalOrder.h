#pragma once

#include "core/DigestGroups.h"
#include "core/GroupWeights.h"

#include <cstdint>
#include <vector>

// The order of a removal pass's attempts over a scan's groups: for each entry in listing order,
// each member of its group after the first, in listing order. The first member of a group is
// the one kept, so a group of m entries gives m x (m - 1) attempts, m on each surplus copy.
// The pass and its log both take the order from here.
class RemovalOrder {
public:
    struct Attempt {
        int Copy;
        int Kept;
    };

    // Groups must outlive the order.
    explicit RemovalOrder(const DigestGroups& Groups);

    int64_t Count() const { return m_firstAttempt.back(); }
    Attempt At(int64_t Index) const;
    // Calls Visit(Index, Attempt) for every attempt, in order, while it returns true.
    template <class Visitor> void ForEach(Visitor&& Visit) const;

    // The total weight of the copies of attempts [0, Count), for each Count at once: a log
    // measures its lines through it without making them.
    class CopyWeights {
    public:
        CopyWeights(const RemovalOrder& Order, const GroupWeights& Weights);
        int64_t Before(int64_t Count) const;

    private:
        const RemovalOrder& m_order;
        const GroupWeights& m_weights;
        std::vector<int64_t> m_beforeEntry; // of the attempts of each entry, then the total
    };

private:
    const DigestGroups& m_groups;
    std::vector<int64_t> m_firstAttempt; // of each entry, then the total
};

template <class Visitor> void RemovalOrder::ForEach(Visitor&& Visit) const {
    int64_t index = 0;
    for (int entry = 0; entry < m_groups.EntryCount(); ++entry) {
        const GroupMembers group = m_groups.GroupOf(entry);
        for (size_t member = 1; member < group.size(); ++member)
            if (!Visit(index++, Attempt{group[member], group.front()}))
                return;
    }
}
