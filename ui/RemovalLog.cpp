/*
 * Presents the log of a removal as two interleaved sequences: attempt lines, worked out on demand
 * from the groups, and outcome lines, stored when added. m_outcomeLine holds the log line of each
 * outcome, so taking away the outcomes before a line turns its number into an attempt number. The
 * constructor's running totals then lead to the entry and the text length.
 */
#include "RemovalLog.h"

#include "UserTexts.h"

#include <algorithm>

RemovalLog::RemovalLog(std::shared_ptr<const ShownEntries> Entries)
    : m_entries(std::move(Entries)) {
    const int count = m_entries->Count();
    m_firstAttempt.reserve(count + 1);
    m_attemptLengthBefore.reserve(count + 1);
    m_firstAttempt.push_back(0);
    m_attemptLengthBefore.push_back(0);
    for (int entry = 0; entry < count; ++entry) {
        const std::vector<int>& group = m_entries->GroupOf(entry);
        // Each entry attempts every member of its group but the first, which is kept: a group of 3
        // gives 2 attempts for each of its 3 entries, 6 in all.
        const int64_t later = static_cast<int64_t>(group.size()) - 1;
        const int64_t names =
            m_entries->NamesOfFirstMembers(group, group.size()) - m_entries->NameLength(group[0]);
        m_firstAttempt.push_back(m_firstAttempt.back() + later);
        m_attemptLengthBefore.push_back(m_attemptLengthBefore.back() +
                                        later * RemovalAttemptLineStart().size() + names);
    }
}

void RemovalLog::AddOutcome(const QString& Line) {
    // The binary searches need these positions in rising order, so an outcome can only be added at
    // the end of the log.
    m_outcomeLine.push_back(LineCount());
    m_outcomes.Append(Line);
}

int64_t RemovalLog::OutcomesBefore(int64_t Line) const {
    return std::lower_bound(m_outcomeLine.begin(), m_outcomeLine.end(), Line) -
           m_outcomeLine.begin();
}

int RemovalLog::EntryOfAttempt(int64_t Attempt) const {
    // An entry alone in its group has no attempt and shares its start with the next one. With
    // starts 0, 0, 2, attempt 0 gives entry 1, the one that really makes it.
    return static_cast<int>(
               std::upper_bound(m_firstAttempt.begin(), m_firstAttempt.end(), Attempt) -
               m_firstAttempt.begin()) -
           1;
}

int64_t RemovalLog::AttemptsLength(int64_t Count) const {
    // Once all attempts are counted, no entry is left to look up.
    if (Count >= m_firstAttempt.back())
        return m_attemptLengthBefore.back();
    const int entry = EntryOfAttempt(Count);
    const std::vector<int>& group = m_entries->GroupOf(entry);
    const int64_t later = Count - m_firstAttempt[entry]; // attempts made on this entry's group
    // One member more than the attempts is measured, then the kept first name is taken off.
    const int64_t names = m_entries->NamesOfFirstMembers(group, static_cast<size_t>(later) + 1) -
                          m_entries->NameLength(group[0]);
    return m_attemptLengthBefore[entry] + later * RemovalAttemptLineStart().size() + names;
}

int64_t RemovalLog::LengthBefore(int64_t Line) const {
    const int64_t outcomes = OutcomesBefore(Line);
    return AttemptsLength(Line - outcomes) + m_outcomes.LengthOfLines(0, outcomes);
}

QString RemovalLog::Line(int64_t Index) const {
    const int64_t outcomes = OutcomesBefore(Index);
    // OutcomesBefore counts strictly earlier outcomes, so the next one is either on this very line
    // or further down.
    if (outcomes < static_cast<int64_t>(m_outcomeLine.size()) && m_outcomeLine[outcomes] == Index)
        return m_outcomes.Line(outcomes);
    const int64_t attempt = Index - outcomes;
    const int entry = EntryOfAttempt(attempt);
    const std::vector<int>& group = m_entries->GroupOf(entry);
    // The + 1 skips the kept first member.
    return RemovalAttemptLineStart() + m_entries->Name(group[attempt - m_firstAttempt[entry] + 1]);
}

int RemovalLog::LongestLine() const {
    // The longest name may belong to a file that is only ever kept, so this is an upper bound.
    return std::max<int>(RemovalAttemptLineStart().size() + m_entries->LongestName(),
                         m_outcomes.LongestLine());
}
