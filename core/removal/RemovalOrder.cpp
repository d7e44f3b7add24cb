/*
 * Numbers the attempts without storing them: running totals per entry are searched to turn an
 * index into its entry, and the rest is the place within that entry's group. CopyWeights finds its
 * sums through the same totals.
 */
#include "core/removal/RemovalOrder.h"

#include <algorithm>

namespace {

// The entry whose attempts hold attempt Index, from the first attempt of each entry.
int EntryHolding(const std::vector<int64_t>& FirstAttempts, int64_t Index) {
    // With group sizes 1, 2, 2 the totals are 0, 0, 1, 2: index 0 gives entry 1, since taking the
    // last of equal starts passes over entries without attempts.
    const auto after = std::upper_bound(FirstAttempts.begin(), FirstAttempts.end(), Index);
    return static_cast<int>(after - FirstAttempts.begin()) - 1;
}

} // namespace

RemovalOrder::RemovalOrder(const DigestGroups& Groups) : m_groups(Groups) {
    m_firstAttempt.reserve(static_cast<size_t>(Groups.EntryCount()) + 1);
    m_firstAttempt.push_back(0);
    for (int entry = 0; entry < Groups.EntryCount(); ++entry)
        m_firstAttempt.push_back(m_firstAttempt.back() +
                                 static_cast<int64_t>(Groups.GroupOf(entry).size()) - 1);
}

RemovalOrder::Attempt RemovalOrder::At(int64_t Index) const {
    const int entry = EntryHolding(m_firstAttempt, Index);
    const GroupMembers group = m_groups.GroupOf(entry);
    // The added 1 steps over the kept member, which stands first.
    return {group[static_cast<size_t>(Index - m_firstAttempt[entry]) + 1], group.front()};
}

RemovalOrder::CopyWeights::CopyWeights(const RemovalOrder& Order, const GroupWeights& Weights)
    : m_order(Order), m_weights(Weights) {
    const int entries = Order.m_groups.EntryCount();
    m_beforeEntry.reserve(static_cast<size_t>(entries) + 1);
    m_beforeEntry.push_back(0);
    for (int entry = 0; entry < entries; ++entry) {
        const GroupMembers group = Order.m_groups.GroupOf(entry);
        m_beforeEntry.push_back(m_beforeEntry.back() + Weights.OfFirstMembers(group, group.size()) -
                                Weights.Of(group.front()));
    }
}

int64_t RemovalOrder::CopyWeights::Before(int64_t Count) const {
    // The full count lies in no entry, so the search below would give one past the last.
    if (Count >= m_order.Count())
        return m_beforeEntry.back();
    const int entry = EntryHolding(m_order.m_firstAttempt, Count);
    const GroupMembers group = m_order.m_groups.GroupOf(entry);
    const int64_t made = Count - m_order.m_firstAttempt[entry]; // on this entry's group
    // One member more than the attempts made, as the kept one is counted first and then taken off:
    // weights 5, 7, 9 with one attempt made give 12 - 5 = 7.
    return m_beforeEntry[entry] + m_weights.OfFirstMembers(group, static_cast<size_t>(made) + 1) -
           m_weights.Of(group.front());
}
