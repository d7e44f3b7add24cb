// The groups, the shown names and the report of synthetic entries, without disk: the cost of an
// entry at 1,000,000 and at 10,000,000 entries, which should not grow with their number.
//   report_bench
#include "bench/BenchSupport.h"
#include "core/DigestGroups.h"
#include "core/ScanResult.h"
#include "ui/lines/DigestReport.h"
#include "ui/lines/ShownNames.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

uint64_t Mixed(uint64_t Value) {
    Value += 0x9E3779B97F4A7C15u;
    Value = (Value ^ (Value >> 30)) * 0xBF58476D1CE4E5B9u;
    Value = (Value ^ (Value >> 27)) * 0x94D049BB133111EBu;
    return Value ^ (Value >> 31);
}

// Names of 8 bytes; every fifth entry a copy of the one before.
std::shared_ptr<ScanResult> SyntheticScan(size_t Entries) {
    auto scan = std::make_shared<ScanResult>();
    scan->Digests.reserve(Entries);
    for (size_t entry = 0; entry < Entries; ++entry) {
        char name[24];
        std::snprintf(name, sizeof name, "%08zu", entry);
        scan->Names.Append(name);
        const uint64_t content = entry % 5 == 4 ? entry - 1 : entry;
        const uint64_t words[2] = {Mixed(content), Mixed(content + Entries)};
        Md5Digest digest;
        std::memcpy(digest.Bytes.data(), words, sizeof words);
        scan->Digests.push_back(digest);
    }
    return scan;
}

void Measure(size_t Entries) {
    const std::shared_ptr<ScanResult> scan = SyntheticScan(Entries);
    const double start = Now();
    scan->Groups = DigestGroups(scan->Digests);
    const double grouped = Now();
    const DigestReport report(std::make_shared<ShownNames>(scan));
    const double reported = Now();
    // Lines spread over the whole report, as a pane scrolled through it asks.
    int64_t length = 0;
    for (int64_t line = 0; line < report.LineCount(); line += report.LineCount() / 100000)
        length += report.Line(line).size();
    const double read = Now();
    std::printf("%10zu entries: groups %6.1f ns, shown names and report %6.1f ns an entry; "
                "100,000 lines %6.1f us each (%lld characters)\n",
                Entries, 1e9 * (grouped - start) / Entries, 1e9 * (reported - grouped) / Entries,
                1e6 * (read - reported) / 100000, static_cast<long long>(length));
}

} // namespace

int main() {
    for (const size_t entries : {size_t{1000000}, size_t{10000000}})
        Measure(entries);
    return 0;
}
