#pragma once

#include <cstddef>

// The scan's progress on the task bar: reading the files takes the first nine tenths, the
// report, which reads nothing from the disk, the rest.
constexpr double kDigestingShare = 0.9;

inline double DigestingFraction(size_t Digested, size_t Listed) {
    return kDigestingShare * static_cast<double>(Digested) / static_cast<double>(Listed);
}

inline double ReportingFraction(int Reported, int Entries) {
    return kDigestingShare + (1 - kDigestingShare) * Reported / Entries;
}
