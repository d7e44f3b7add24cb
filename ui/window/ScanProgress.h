#pragma once

#include "core/scan/ScanObserver.h"

#include <cstddef>

// The scan's progress on the task bar: reading the files takes the first nine tenths, the
// report, which reads nothing from the disk, the rest.
constexpr double kDigestingShare = 0.9;

// The reading part: bytes digested against the bytes of the files known so far, the sizes of
// those opened and, for those only listed yet, the mean of those sizes. A large file moves it as
// it is read, and a digest remembered from an earlier scan counts whole at once. Each file also
// weighs a page, what opening it costs at least, so that empty files move it too. It goes back
// only as far as the listing grew: from L to L' entries listed, at most to its value times
// L / L'.
class DigestingProgress {
public:
    double Fraction(const ScanCounts& Counts);

private:
    double m_done = 0; // of the reading part, from 0 to 1
    size_t m_listed = 0;
};

inline double ReportingFraction(int Reported, int Entries) {
    return kDigestingShare + (1 - kDigestingShare) * Reported / Entries;
}
