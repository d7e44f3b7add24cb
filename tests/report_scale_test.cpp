// The groups and the report's lines of ten million entries, with synthetic names and digests,
// within a stated memory bound: every allocation of this program is counted, live and at its
// peak. No timing.
#include "core/DigestGroups.h"
#include "core/ScanResult.h"
#include "tests/support/QtPrinters.h"
#include "ui/lines/DigestReport.h"
#include "ui/lines/ShownNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};

// Each block carries its size before it, kept aligned for any type.
constexpr size_t kHeader = alignof(std::max_align_t);

void* Counted(size_t Size) {
    void* block = std::malloc(Size + kHeader);
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, &Size, sizeof Size);
    const size_t live = g_live += Size;
    size_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void Uncounted(void* Pointer) {
    if (!Pointer)
        return;
    void* block = static_cast<char*>(Pointer) - kHeader;
    size_t size;
    std::memcpy(&size, block, sizeof size);
    g_live -= size;
    std::free(block);
}

} // namespace

void* operator new(size_t Size) {
    return Counted(Size);
}
void* operator new[](size_t Size) {
    return Counted(Size);
}
void operator delete(void* Pointer) noexcept {
    Uncounted(Pointer);
}
void operator delete[](void* Pointer) noexcept {
    Uncounted(Pointer);
}
void operator delete(void* Pointer, size_t) noexcept {
    Uncounted(Pointer);
}
void operator delete[](void* Pointer, size_t) noexcept {
    Uncounted(Pointer);
}

namespace {

constexpr size_t kEntries = 10000000;

uint64_t Mixed(uint64_t Value) {
    Value += 0x9E3779B97F4A7C15u;
    Value = (Value ^ (Value >> 30)) * 0xBF58476D1CE4E5B9u;
    Value = (Value ^ (Value >> 27)) * 0x94D049BB133111EBu;
    return Value ^ (Value >> 31);
}

// Entry i has the digest of content i, but every fifth is a copy of the one before it.
Md5Digest SyntheticDigest(size_t Entry) {
    const uint64_t content = Entry % 5 == 4 ? Entry - 1 : Entry;
    Md5Digest digest;
    const uint64_t words[2] = {Mixed(content), Mixed(content + kEntries)};
    std::memcpy(digest.Bytes.data(), words, sizeof words);
    return digest;
}

std::string NameOf(size_t Entry) {
    char name[24];
    std::snprintf(name, sizeof name, "%08zu", Entry);
    return name;
}

TEST(ReportAtScale, TenMillionEntriesTakeTheirNamesAndDigestsAndFortyBytesEachAtMost) {
    auto scan = std::make_shared<ScanResult>();
    const size_t empty = g_live;
    for (size_t entry = 0; entry < kEntries; ++entry)
        scan->Names.Append(NameOf(entry));
    // The names: their 8 bytes and a word each, in blocks.
    const size_t names = g_live - empty;
    EXPECT_LE(names, kEntries * 17) << names / kEntries << " bytes a name";
    scan->Digests.reserve(kEntries);
    for (size_t entry = 0; entry < kEntries; ++entry)
        scan->Digests.push_back(SyntheticDigest(entry));

    const size_t before = g_live;
    g_peak = before;
    scan->Groups = DigestGroups(scan->Digests);
    const auto shown = std::make_shared<ShownNames>(scan);
    const DigestReport report(shown);
    const size_t peak = g_peak - before, kept = g_live - before;
    std::printf("groups, shown names and report: %.1f bytes an entry at the peak, %.1f kept; "
                "names %.1f\n",
                static_cast<double>(peak) / kEntries, static_cast<double>(kept) / kEntries,
                static_cast<double>(names) / kEntries);
    EXPECT_LE(peak, kEntries * 40) << peak / kEntries << " bytes an entry at the peak";
    EXPECT_LE(kept, kEntries * 28) << kept / kEntries << " bytes an entry kept";

    // Four entries in five are alone, every fifth joins the one before: blocks of 4 lines for
    // the first three, of 5 for the last two.
    const int64_t blocks = static_cast<int64_t>(kEntries) / 5;
    ASSERT_EQ(report.LineCount(), blocks * (3 * 4 + 2 * 5));
    const QString fourth = QString::fromStdString(NameOf(kEntries - 2));
    const QString fifth = QString::fromStdString(NameOf(kEntries - 1));
    const int64_t lastBlock = report.LineCount() - 5;
    EXPECT_EQ(report.Line(lastBlock),
              QStringLiteral("MD5 : ") +
                  QString::fromStdString(DigestText(SyntheticDigest(kEntries - 2))) +
                  QStringLiteral(" :"));
    EXPECT_EQ(report.Line(lastBlock + 2), QStringLiteral("Fichier : ") + fourth);
    EXPECT_EQ(report.Line(lastBlock + 3), QStringLiteral("Fichier : ") + fifth);
    EXPECT_EQ(report.Line(lastBlock - 3), QStringLiteral("Fichier : ") + fourth);
    // Headers of 40 characters, file lines of 18.
    EXPECT_EQ(report.LengthOfLines(0, report.LineCount()), blocks * (5 * 40 + 7 * 18));
    EXPECT_EQ(report.LengthOfLines(lastBlock, 5), 40 + 2 * 18);
}

} // namespace
