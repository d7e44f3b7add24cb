#include "core/scan/ReaderChoice.h"

#include <algorithm>

namespace {

// A trial ends after this many bytes, once it lasted long enough to be more than noise, or
// after this much device time whatever it read.
constexpr int64_t kTrialBytes = 32 << 20;
constexpr double kShortestTrial = 0.05;
constexpr double kTrialSeconds = 0.25;
constexpr int64_t kRetryBytes = int64_t{1} << 30;
// A retried number is taken only when it moves this much more than the kept one.
constexpr double kClearGain = 1.25;
// After one trial of each, a number that moves this much more than the other is kept at once:
// no noise of a device makes such a gap, and another trial of the slower costs the most.
constexpr double kDecisiveGain = 1.5;

} // namespace

ReaderChoice::ReaderChoice(int Fewest, int Most, bool StartWithFewest)
    : m_fewest(Fewest), m_most(Most), m_first(StartWithFewest ? Fewest : Most), m_readers(m_first),
      m_phase(Fewest == Most ? Phase::Fixed : Phase::First) {}

void ReaderChoice::Wanted(double Now) {
    if (m_wanted)
        return;
    m_wanted = true;
    m_wantedSince = Now;
}

void ReaderChoice::Unwanted(double Now) {
    if (!m_wanted)
        return;
    m_wanted = false;
    m_time += Now - m_wantedSince;
}

// A read that starts while reads of the other number are still under way is not timed: its
// token is the trial's number made negative.
int ReaderChoice::ReadStarts() {
    ++m_inFlight;
    return m_earlierInFlight > 0 ? -m_trial - 1 : m_trial;
}

void ReaderChoice::ReadEnds(int Started, double Now, int64_t Bytes) {
    --m_inFlight;
    m_bytesSinceChoice += Bytes;
    const int trial = Started < 0 ? -Started - 1 : Started;
    if (trial != m_trial) {
        // The last read under the other number ends: the trial's clock starts.
        if (m_earlierInFlight > 0 && --m_earlierInFlight == 0) {
            m_time = 0;
            m_wantedSince = Now;
        }
        return;
    }
    if (Started < 0 || m_phase == Phase::Fixed)
        return;
    m_bytes += Bytes;
    const double time = m_time + (m_wanted ? Now - m_wantedSince : 0);
    if ((m_bytes < kTrialBytes || time < kShortestTrial) && time < kTrialSeconds)
        return;
    const int64_t bytes = m_bytes;
    ++m_trial;
    m_time = 0;
    m_bytes = 0;
    m_wantedSince = Now;
    const int readers = m_readers;
    EndTrial(bytes, std::max(time, 1e-9));
    m_earlierInFlight = m_readers != readers ? m_inFlight : 0;
}

void ReaderChoice::EndTrial(int64_t Bytes, double Time) {
    switch (m_phase) {
    case Phase::First:
    case Phase::Second:
    case Phase::Third:
    case Phase::Fourth: {
        // The first number, the other, then both again: a device whose pace changes over the
        // first trials favours neither.
        Totals& totals = m_readers == m_first ? m_firstTotals : m_otherTotals;
        totals.bytes += Bytes;
        totals.time += Time;
        m_phase = static_cast<Phase>(static_cast<int>(m_phase) + 1);
        TryOther();
        const Totals first = m_firstTotals, other = m_otherTotals;
        if (m_phase == Phase::Third &&
            (other.bytes * first.time >= kDecisiveGain * first.bytes * other.time ||
             first.bytes * other.time >= kDecisiveGain * other.bytes * first.time))
            m_phase = Phase::Kept;
        if (m_phase != Phase::Kept)
            return;
        m_kept = {};
        m_bytesSinceChoice = 0;
        if (other.bytes * first.time > first.bytes * other.time)
            TryOther();
        return;
    }
    case Phase::Kept:
        m_kept.bytes += Bytes;
        m_kept.time += Time;
        if (m_bytesSinceChoice >= kRetryBytes) {
            m_phase = Phase::Retry;
            TryOther();
        }
        return;
    case Phase::Retry:
        // Against all the kept number moved since it was chosen, not against a moment of it.
        m_phase = Phase::Kept;
        m_bytesSinceChoice = 0;
        if (Bytes * m_kept.time >= kClearGain * m_kept.bytes * Time) {
            m_kept = {};
            ++m_changes;
        } else {
            TryOther();
        }
        return;
    case Phase::Fixed:
        return;
    }
}

void ReaderChoice::TryOther() {
    m_readers = m_readers == m_fewest ? m_most : m_fewest;
}
