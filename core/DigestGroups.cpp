#include "core/DigestGroups.h"

DigestGroups::DigestGroups(const std::vector<Md5Digest>& Digests) {
    const size_t count = Digests.size();
    size_t slots = 16;
    while (slots < 2 * count)
        slots *= 2;
    std::vector<int> firstOfGroup; // each group's first member, while grouping
    // Open addressing over a table sized ahead for every entry: no step grows with the folder.
    std::vector<int> table(slots, -1); // a group, by its digest
    firstOfGroup.reserve(count);
    m_groupStart.reserve(count + 1);
    m_groupOfEntry.resize(count);
    std::vector<int>& groupSize = m_groupStart; // sizes first, then their running sums
    for (size_t entry = 0; entry < count; ++entry) {
        const Md5Digest& digest = Digests[entry];
        size_t slot = Md5DigestHash()(digest) & (slots - 1);
        while (table[slot] >= 0 && !(Digests[firstOfGroup[table[slot]]] == digest))
            slot = (slot + 1) & (slots - 1);
        if (table[slot] < 0) {
            table[slot] = static_cast<int>(firstOfGroup.size());
            firstOfGroup.push_back(static_cast<int>(entry));
            groupSize.push_back(0);
        }
        m_groupOfEntry[entry] = table[slot];
        ++groupSize[table[slot]];
    }
    table = {};
    firstOfGroup = {};
    int start = 0;
    for (int& size : groupSize) {
        const int next = start + size;
        size = start;
        start = next;
    }
    m_groupStart.push_back(start);
    m_members.resize(count);
    // Filled in listing order, each group from its start: the start moves along, then back.
    for (size_t entry = 0; entry < count; ++entry)
        m_members[m_groupStart[m_groupOfEntry[entry]]++] = static_cast<int>(entry);
    for (size_t group = m_groupStart.size() - 1; group > 0; --group)
        m_groupStart[group] = m_groupStart[group - 1];
    m_groupStart[0] = 0;
    m_groupStart.shrink_to_fit();
}
