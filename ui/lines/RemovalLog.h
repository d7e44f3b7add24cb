#pragma once

#include "core/removal/RemovalOrder.h"
#include "ui/lines/ShownNames.h"
#include "ui/textpane/AppendedLines.h"
#include "ui/textpane/LineSource.h"

#include <memory>
#include <vector>

// The removal pass's log, growing as the pass runs: one "Suppression de NAME" per attempt of
// the pass's order, and after an attempt the line that tells its outcome, if any. Attempts are
// only counted; outcome lines are few and kept.
class RemovalLog final : public LineSource {
public:
    explicit RemovalLog(std::shared_ptr<const ShownNames> Names);

    int64_t AttemptCount() const { return m_order.Count(); }
    // The first Attempts attempts of the order have been made.
    void AttemptsMade(int64_t Attempts) { m_attempts = Attempts; }
    // Line that follows the last attempt made.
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
    int64_t LengthBefore(int64_t Line) const;

    std::shared_ptr<const ShownNames> m_names;
    RemovalOrder m_order;
    RemovalOrder::CopyWeights m_nameLengths;
    int64_t m_attempts = 0;
    AppendedLines m_outcomes;
    std::vector<int64_t> m_outcomeLine; // where each outcome line stands in the log
};
