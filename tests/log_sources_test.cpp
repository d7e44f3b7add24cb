/*
 * Compares sources that answer for a log's text line by line with the same text written out in
 * full as a QStringList. ExpectSameLines asks a source for its line count, its lines, its longest
 * line and the length of each run of lines. DigestReport and RemovalLog draw on a ShownNames made
 * from a made-up scan, ReadingLines on a NameList that grows under it, and AppendedLines on lines
 * handed to it. Sources that grow are compared again as they grow. The report too big to write out
 * is checked at chosen lines.
 */
#include "tests/support/MadeScan.h"
#include "tests/support/QtPrinters.h"
#include "ui/lines/DigestReport.h"
#include "ui/lines/DisplayText.h"
#include "ui/lines/ReadingLines.h"
#include "ui/lines/RemovalLog.h"
#include "ui/lines/ShownNames.h"
#include "ui/textpane/AppendedLines.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>; // name, content

std::shared_ptr<const ShownNames> Shown(const Entries& List) {
    return std::make_shared<ShownNames>(MadeScan(List));
}

// Straightforward oracles: the whole text, line by line, as the log used to be written.
QStringList ReportLines(const Entries& List, const std::map<std::string, QString>& Shown) {
    QStringList lines;
    // One block per entry, not per group, so a group of k gives k blocks of k + 3 lines. In the
    // third of kCases, three entries share D1 and one has D2: 3 * 6 + 4 = 22 lines.
    for (const auto& [name, digest] : List) {
        lines << QStringLiteral("MD5 : ") +
                     QString::fromStdString(DigestText(DigestOfBytes(digest))) +
                     QStringLiteral(" :")
              << QString();
        for (const auto& [other, otherDigest] : List)
            if (otherDigest == digest)
                lines << QStringLiteral("Fichier : ") + Shown.at(other);
        lines << QString();
    }
    return lines;
}

// Every line, every range length and the longest line, against the oracle's text.
// The longest line may be bounded from the names rather than exact where it is cheaper.
enum class Longest { Exact, Bound };

void ExpectSameLines(const LineSource& Source, const QStringList& Expected, const char* What,
                     Longest Check = Longest::Exact) {
    // The loops below index both sides by the same range, so unequal counts stop the check here.
    // ASSERT leaves this function only; the calling test goes on.
    ASSERT_EQ(Source.LineCount(), Expected.size()) << What;
    int longest = 0;
    for (int k = 0; k < Expected.size(); ++k) {
        EXPECT_EQ(Source.Line(k), Expected[k]) << What << " line " << k;
        longest = std::max<int>(longest, Expected[k].size());
    }
    if (Check == Longest::Exact)
        EXPECT_EQ(Source.LongestLine(), longest) << What;
    else
        EXPECT_GE(Source.LongestLine(), longest) << What;
    for (int first = 0; first <= Expected.size(); ++first) {
        int64_t length = 0;
        for (int count = 0; first + count <= Expected.size(); ++count) {
            EXPECT_EQ(Source.LengthOfLines(first, count), length)
                << What << " lines " << first << " + " << count;
            if (first + count < Expected.size())
                length += Expected[first + count].size();
        }
    }
}

// The text expected for each name, written by hand so that the display code does not vouch for
// itself. A byte that is not UTF-8 becomes four characters, a backslash, x and two hex digits: the
// four bytes of "bad\xE9" show as seven characters.
const std::map<std::string, QString> kShown = {
    {"A", "A"},
    {"b.jpg", "b.jpg"},
    {"été.png", QStringLiteral("été.png")},
    {"\xF0\x9F\x93\xB7.jpg", QStringLiteral("\U0001F4F7.jpg")}, // two UTF-16 units
    {"bad\xE9", QStringLiteral("bad\\xE9")},
    {"", ""},
};

// The second string is content to be digested, not a digest; equal contents form a group. The last
// case interleaves two groups and includes an empty name.
const Entries kCases[] = {
    {{"A", "D1"}},
    {{"A", "D1"}, {"b.jpg", "D2"}},
    {{"A", "D1"}, {"b.jpg", "D1"}, {"été.png", "D2"}, {"\xF0\x9F\x93\xB7.jpg", "D1"}},
    {{"bad\xE9", "D0"}, {"", "D0"}, {"A", "D3"}, {"b.jpg", "D0"}, {"été.png", "D3"}},
};

// Forty entries in groups of one to four: the report keeps where only some blocks start.
Entries ManyEntries(std::map<std::string, QString>& Shown) {
    Entries entries;
    const std::string odd[] = {"bad\xE9", "\xF0\x9F\x93\xB7", "été", ""};
    for (int i = 0; i < 40; ++i) {
        // The index at the end keeps the names distinct, as the map from name to shown text
        // requires.
        const std::string name =
            std::string(static_cast<size_t>(i % 7), 'n') + odd[i % 4] + std::to_string(i);
        // Entries 0, 13, 26 and 39 share "D0", a group of four. 1, 2 and 3 each start a group of
        // three in the same way, and the other 27 entries use their own index and stand alone.
        entries.emplace_back(name, "D" + std::to_string(i % 13 < 4 ? i % 13 : i));
    }
    for (const auto& [name, content] : entries)
        Shown[name] = DisplayText(name);
    return entries;
}

TEST(DigestReport, EveryLineAndLengthMatchesTheWrittenOutReport) {
    for (const Entries& entries : kCases) {
        const DigestReport report(Shown(entries));
        ExpectSameLines(report, ReportLines(entries, kShown), entries.front().first.c_str());
    }
    std::map<std::string, QString> shown;
    const Entries many = ManyEntries(shown);
    const DigestReport report(Shown(many));
    ExpectSameLines(report, ReportLines(many, shown), "forty entries");
}

TEST(ReadingLines, NumberedLinesFollowTheNamesAsTheScanAppendsThem) {
    std::map<std::string, QString> shown;
    const Entries many = ManyEntries(shown);
    NameList names;
    // Made while the list is empty, and nothing below tells it of an append: it has to find the
    // new names through the list itself.
    const ReadingLines lines(names);
    QStringList expected;
    ExpectSameLines(lines, expected, "no name yet");
    // Asked after each of a few names, then after many at once, as the window asks.
    for (const int upTo : {1, 2, 3, 20, 40}) {
        while (expected.size() < upTo) {
            const std::string& name = many[static_cast<size_t>(expected.size())].first;
            names.Append(name);
            // The whole sum is worked out before the line is added, so size() + 1 is the new
            // line's own number, starting from 1.
            expected << QString::number(expected.size() + 1) + QStringLiteral(" Lecture de ") +
                            shown.at(name);
        }
        ExpectSameLines(lines, expected, "as the scan goes");
    }
}

TEST(DigestReport, TenThousandIdenticalFilesGiveAHundredMillionLinesFromTheirNames) {
    Entries entries;
    // Counting from 10000 gives six-character names throughout, so a "Fichier : " line measures 10
    // + 6 = 16.
    for (int i = 0; i < 10000; ++i)
        entries.emplace_back("f" + std::to_string(10000 + i), ""); // the empty message
    const DigestReport report(Shown(entries));
    ASSERT_EQ(report.LineCount(), 10000LL * 10003);
    // Header, empty line, 10,000 names, empty line. Name i of a block is therefore at offset i +
    // 2: offset 5000 is name 4998, "f14998", in the last block as in the first.
    const int64_t block = 10003;
    EXPECT_EQ(report.Line(0), QStringLiteral("MD5 : D41D8CD98F00B204E9800998ECF8427E :"));
    EXPECT_EQ(report.Line(2), QStringLiteral("Fichier : f10000"));
    EXPECT_EQ(report.Line(block - 2), QStringLiteral("Fichier : f19999"));
    EXPECT_EQ(report.Line(block - 1), QString());
    EXPECT_EQ(report.Line(9999 * block + 5000), QStringLiteral("Fichier : f14998"));
    // Each block: a 40-character header, then 10,000 lines of 16 characters.
    EXPECT_EQ(report.LengthOfLines(0, report.LineCount()), 10000LL * (40 + 10000LL * 16));
    // Starts at the second name of the second block, so the four lines are all names.
    EXPECT_EQ(report.LengthOfLines(block + 3, 4), 4 * 16);
}

TEST(RemovalLog, AttemptsInOrderWithOutcomesAfterTheirAttemptAsThePassGoes) {
    const Entries entries = {{"A", "D"},
                             {"b.jpg", "D"},
                             {"été.png", "E"},
                             {"bad\xE9", "D"},
                             {"\xF0\x9F\x93\xB7.jpg", "E"}};
    // The pass, written out: for each entry, every later member of its group.
    const QString photo = QStringLiteral("\U0001F4F7.jpg");
    // Each entry in turn goes through its group without the group's first member, even when that
    // means naming itself. A, b.jpg and bad\xE9 each give b.jpg then bad\xE9; été.png and the
    // photo each give the photo: 2 + 2 + 1 + 2 + 1 = 8 attempts.
    const std::vector<QString> attempts = {"b.jpg", "bad\\xE9", "b.jpg",    "bad\\xE9",
                                           photo,   "b.jpg",    "bad\\xE9", photo};
    // Keyed by the attempt's index from 0: two in a row at the start, and one after the very last
    // attempt.
    const std::map<size_t, QStringList> outcomes = {
        {0, {QStringLiteral("Conservé : b.jpg (modifié)")}},
        {1, {QStringLiteral("Échec de la suppression de bad\\xE9 : refus")}},
        {7, {QStringLiteral("Conservé : \U0001F4F7.jpg (un long motif de refus)")}},
    };
    RemovalLog log(Shown(entries));
    QStringList expected;
    ExpectSameLines(log, expected, "before the pass", Longest::Bound);
    for (size_t attempt = 0; attempt < attempts.size(); ++attempt) {
        // Takes the number of attempts made so far, not an index, and comes before AddOutcome so
        // that the outcome lands below its own attempt.
        log.AttemptsMade(static_cast<int64_t>(attempt) + 1);
        expected << QStringLiteral("Suppression de ") + attempts[attempt];
        if (outcomes.count(attempt)) {
            for (const QString& line : outcomes.at(attempt)) {
                log.AddOutcome(line);
                expected << line;
            }
        }
        ExpectSameLines(log, expected, "during the pass", Longest::Bound);
    }
}

TEST(AppendedLines, KeepsLinesAndTheirUtf16Lengths) {
    AppendedLines lines;
    // Includes an empty line, which must still count as a line, and a single character that
    // measures two units.
    const QStringList written = {QStringLiteral("1 Lecture de été.png"), QString(),
                                 QStringLiteral("\U0001F4F7"), QStringLiteral("fin")};
    for (const QString& line : written)
        lines.Append(line);
    ExpectSameLines(lines, written, "appended");
}

} // namespace
