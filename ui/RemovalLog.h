#pragma once

#include "AppendedLines.h"
#include "LineSource.h"
#include "ShownEntries.h"

#include <memory>
#include <vector>

// The removal pass's log, growing as the pass runs: for each entry, one "Suppression de NAME"
// per later member of its group, in that order, and after an attempt the line that tells its
// outcome, if any. Attempts are only counted; outcome lines are few and kept.
class RemovalLog final : public LineSource {
public:
    explicit RemovalLog(std::shared_ptr<const ShownEntries> Entries);

    // The next attempt of the order above has been made.
    void AddAttempt() { ++m_attempts; }
    // Line that follows the last attempt added.
    void AddOutcome(const QString& Line);

    int64_t LineCount() const override { return m_attempts + m_outcomes.LineCount(); }
    QString Line(int64_t Index) const override;
    int64_t LengthOfLines(int64_t First, int64_t Count) const override {
        return LengthBefore(First + Count) - LengthBefore(First);
    }
    int LongestLine() const override;

private:
    // Outcome lines placed before Line.
    int64_t OutcomesBefore(int64_t Line) const;
    int EntryOfAttempt(int64_t Attempt) const;
    // Length of the first Count attempt lines.
    int64_t AttemptsLength(int64_t Count) const;
    int64_t LengthBefore(int64_t Line) const;

    std::shared_ptr<const ShownEntries> m_entries;
    std::vector<int64_t> m_firstAttempt;        // of each entry, then the total
    std::vector<int64_t> m_attemptLengthBefore; // of each entry, then the total
    int64_t m_attempts = 0;
    AppendedLines m_outcomes;
    std::vector<int64_t> m_outcomeLine; // where each outcome line stands in the log
};
