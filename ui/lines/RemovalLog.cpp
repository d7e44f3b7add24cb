/*
 * Builds the removal log from a count of attempts and the positions of the outcome lines. A line
 * number less the outcomes before it is the attempt's place in the order. AttemptsMade has to come
 * before AddOutcome, which places its line at the current end of the log.
 */
#include "ui/lines/RemovalLog.h"

#include "ui/lines/UserTexts.h"

#include <algorithm>

RemovalLog::RemovalLog(std::shared_ptr<const ShownNames> Names)
    : m_names(std::move(Names)), m_order(m_names->Scan().Groups),
      m_nameLengths(m_order, m_names->Lengths()) {}

void RemovalLog::AddOutcome(const QString& Line) {
    // Taken before the append, as LineCount includes outcomes. Positions thus rise, which
    // lower_bound needs.
    m_outcomeLine.push_back(LineCount());
    m_outcomes.Append(Line);
}

int64_t RemovalLog::OutcomesBefore(int64_t Line) const {
    return std::lower_bound(m_outcomeLine.begin(), m_outcomeLine.end(), Line) -
           m_outcomeLine.begin();
}

int64_t RemovalLog::LengthBefore(int64_t Line) const {
    const int64_t outcomes = OutcomesBefore(Line);
    const int64_t attempts = Line - outcomes;
    return attempts * RemovalAttemptLineStart().size() + m_nameLengths.Before(attempts) +
           m_outcomes.LengthOfLines(0, outcomes);
}

QString RemovalLog::Line(int64_t Index) const {
    const int64_t outcomes = OutcomesBefore(Index);
    if (outcomes < static_cast<int64_t>(m_outcomeLine.size()) && m_outcomeLine[outcomes] == Index)
        return m_outcomes.Line(outcomes);
    return RemovalAttemptLineStart() + m_names->Name(m_order.At(Index - outcomes).Copy);
}

int RemovalLog::LongestLine() const {
    return std::max<int>(RemovalAttemptLineStart().size() + m_names->LongestName(),
                         m_outcomes.LongestLine());
}
