#pragma once

#include "core/GroupWeights.h"
#include "core/ScanResult.h"

#include <QString>

#include <functional>
#include <memory>

// The names of a scan as the log shows them: each made through DisplayText when a line needs
// it, with their shown lengths summed within groups, so that the generated logs measure any
// range of lines without making it.
class ShownNames {
public:
    // Measures every name; Measured(Done, Total) is called after each.
    explicit ShownNames(std::shared_ptr<const ScanResult> Scan,
                        const std::function<void(int Done, int Total)>& Measured = {});

    const ScanResult& Scan() const { return *m_scan; }
    QString Name(int Entry) const;
    const GroupWeights& Lengths() const { return m_lengths; }
    int LongestName() const { return m_longest; }

private:
    std::shared_ptr<const ScanResult> m_scan;
    GroupWeights m_lengths;
    int m_longest = 0;
};
