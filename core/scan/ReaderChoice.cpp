#include "core/scan/ReaderChoice.h"

#include <algorithm>

namespace {

// A trial ends after this many bytes, once it lasted long enough to be more than noise, or
// after this much device time whatever it read.
constexpr int64_t kTrialBytes = 32 << 20;
constexpr double kShortestTrial = 0.05;
constexpr double kTrialSeconds = 0.25;
constexpr int64_t kRetryBytes = int64_t{1} << 30;
// The trials at the start: the first number, the other, the first, the other.
constexpr int kStartTrials = 4;
// A retried number is taken only when it moves this much more than the kept one.
constexpr double kClearGain = 1.25;
// After one trial of each, a number that moves this much more than the other is kept at once:
// no noise of a device makes such a gap, and another trial of the slower costs the most.
constexpr double kDecisiveGain = 1.5;

} // namespace

ReaderChoice::ReaderChoice(int Fewest, int Most, bool StartWithFewest)
    : m_fewest(Fewest), m_most(Most), m_first(StartWithFewest ? Fewest : Most), m_readers(Most),
      m_stage(Fewest == Most ? Stage::Fixed : Stage::Untried) {}

void ReaderChoice::Wanted(double Now, int64_t Bytes) {
    if (!m_wanted) {
        m_wanted = true;
        m_wantedSince = Now;
    }
    m_bytesWanted += Bytes;
    if (m_stage == Stage::Untried && m_bytesWanted >= kBytesToDecide)
        StartTrials(Now);
}

void ReaderChoice::Unwanted(double Now) {
    if (!m_wanted)
        return;
    m_wanted = false;
    m_time += Now - m_wantedSince;
}

ReaderChoice::Token ReaderChoice::ReadStarts() {
    ++m_inFlight;
    Token token;
    token.trial = m_trial;
    token.timed = m_earlierInFlight == 0;
    return token;
}

void ReaderChoice::ReadEnds(Token Started, double Now, int64_t Bytes) {
    --m_inFlight;
    m_bytesSinceChoice += Bytes;
    if (Started.trial != m_trial) {
        // The last read begun before the trial ends: the trial's clock starts.
        if (m_earlierInFlight > 0 && --m_earlierInFlight == 0) {
            m_time = 0;
            m_wantedSince = Now;
        }
        return;
    }
    if (!Started.timed || m_stage == Stage::Fixed || m_stage == Stage::Untried)
        return;
    m_bytes += Bytes;
    const double time = m_time + (m_wanted ? Now - m_wantedSince : 0);
    if ((m_bytes < kTrialBytes || time < kShortestTrial) && time < kTrialSeconds)
        return;
    const int64_t bytes = m_bytes;
    const int readers = m_readers;
    ++m_trial;
    m_time = 0;
    m_bytes = 0;
    m_wantedSince = Now;
    EndTrial(bytes, std::max(time, 1e-9));
    m_earlierInFlight = m_readers != readers ? m_inFlight : 0;
}

void ReaderChoice::StartTrials(double Now) {
    m_stage = Stage::Trials;
    Switch(m_first, Now);
}

void ReaderChoice::Switch(int Count, double Now) {
    m_readers = Count;
    ++m_trial;
    m_time = 0;
    m_bytes = 0;
    m_wantedSince = Now;
    m_earlierInFlight = m_inFlight;
}

void ReaderChoice::EndTrial(int64_t Bytes, double Time) {
    switch (m_stage) {
    case Stage::Trials:
        EndStartTrial(Bytes, Time);
        return;
    case Stage::Settled:
        m_kept.bytes += Bytes;
        m_kept.time += Time;
        if (m_bytesSinceChoice >= kRetryBytes) {
            m_stage = Stage::Retry;
            m_readers = Other();
        }
        return;
    case Stage::Retry:
        // Against all the kept number moved since it was chosen, not against a moment of it.
        m_stage = Stage::Settled;
        m_bytesSinceChoice = 0;
        if (Bytes * m_kept.time >= kClearGain * m_kept.bytes * Time) {
            m_kept = {};
            ++m_changes;
        } else {
            m_readers = Other();
        }
        return;
    case Stage::Untried:
    case Stage::Fixed:
        return;
    }
}

void ReaderChoice::EndStartTrial(int64_t Bytes, double Time) {
    // The first number, the other, then both again: a device whose pace changes over the first
    // trials favours neither.
    Totals& totals = m_readers == m_first ? m_firstTotals : m_otherTotals;
    totals.bytes += Bytes;
    totals.time += Time;
    ++m_trialsDone;
    m_readers = Other();
    const Totals first = m_firstTotals, other = m_otherTotals;
    const bool decisive = other.bytes * first.time >= kDecisiveGain * first.bytes * other.time ||
                          first.bytes * other.time >= kDecisiveGain * other.bytes * first.time;
    if (m_trialsDone < kStartTrials && !(m_trialsDone == 2 && decisive))
        return;
    m_stage = Stage::Settled;
    m_kept = {};
    m_bytesSinceChoice = 0;
    // The first number is tried next after an even number of trials.
    const bool otherFaster = other.bytes * first.time > first.bytes * other.time;
    m_readers = otherFaster ? (m_first == m_fewest ? m_most : m_fewest) : m_first;
}
