/*
 * Turns the scan's counts into a task bar fraction, keeping the last value and the longest listing
 * between calls to limit how far it falls.
 */
#include "ui/window/ScanProgress.h"

#include <algorithm>

namespace {
constexpr double kPageBytes = 4096;
} // namespace

double DigestingProgress::Fraction(const ScanCounts& Counts) {
    if (Counts.Opened == 0 || Counts.Listed == 0)
        return kDigestingShare * m_done;
    const double opened =
        static_cast<double>(Counts.OpenedBytes) + kPageBytes * static_cast<double>(Counts.Opened);
    // With 2 files opened weighing 20,000 and 4 listed, known is 40,000; 10,000 digested then
    // gives 0.25.
    const double known =
        Counts.Listed == Counts.Opened
            ? opened
            : opened * static_cast<double>(Counts.Listed) / static_cast<double>(Counts.Opened);
    const double digested = static_cast<double>(Counts.DigestedBytes) +
                            kPageBytes * static_cast<double>(Counts.Digested);
    // At 0.5 with 100 listed, a listing of 200 lets the value fall to 0.25 at most.
    const double lowest = Counts.Listed > m_listed ? m_done * static_cast<double>(m_listed) /
                                                         static_cast<double>(Counts.Listed)
                                                   : m_done;
    m_done = std::max(lowest, std::min(1.0, digested / known));
    m_listed = std::max(m_listed, Counts.Listed);
    return kDigestingShare * m_done;
}
