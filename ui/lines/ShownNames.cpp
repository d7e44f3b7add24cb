/*
 * Measures all names of a scan once, up front, and sums the lengths by group so that logs can size
 * their lines; the texts themselves are made again at each request.
 */
#include "ui/lines/ShownNames.h"

#include "ui/lines/DisplayText.h"

#include <algorithm>

namespace {

std::vector<int32_t> ShownLengths(const ScanResult& Scan,
                                  const std::function<void(int, int)>& Measured) {
    const int count = Scan.Groups.EntryCount();
    std::vector<int32_t> lengths(static_cast<size_t>(count));
    for (int entry = 0; entry < count; ++entry) {
        lengths[entry] = DisplayLength(Scan.Names.View(entry));
        if (Measured)
            Measured(entry + 1, count);
    }
    return lengths;
}

} // namespace

// The initialisers of m_lengths read m_scan, so m_scan must stay declared before it. A scan
// without entries leaves the longest name at 0.
ShownNames::ShownNames(std::shared_ptr<const ScanResult> Scan,
                       const std::function<void(int, int)>& Measured)
    : m_scan(std::move(Scan)), m_lengths(m_scan->Groups, ShownLengths(*m_scan, Measured)) {
    for (int entry = 0; entry < m_scan->Groups.EntryCount(); ++entry)
        m_longest = std::max(m_longest, static_cast<int>(m_lengths.Of(entry)));
}

QString ShownNames::Name(int Entry) const {
    return DisplayText(m_scan->Names.View(Entry));
}
