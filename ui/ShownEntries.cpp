#include "ShownEntries.h"

#include "DisplayText.h"

void ShownEntries::Add(const std::string& Name, const std::string& Digest) {
    const int entry = Count();
    m_names.Append(DisplayText(Name));
    m_digests.Append(QString::fromLatin1(Digest.data(), static_cast<qsizetype>(Digest.size())));
    m_groups.Add(Digest);
    const std::vector<int>& group = m_groups.GroupOf(entry);
    // Members are added in listing order: the one before this entry is the group's last but one.
    if (group.size() == 1) {
        m_namesBefore.push_back(0);
    } else {
        const int previous = group[group.size() - 2];
        m_namesBefore.push_back(m_namesBefore[previous] + NameLength(previous));
    }
}
