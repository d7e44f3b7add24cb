/*
 * Runs LogWriter against a real TextPane and reads the pane's document back line by line. Append
 * and Show queue what is to come, in order; Flush moves the queue into the pane, and Clear empties
 * both.
 */
#include "tests/support/MadeScan.h"
#include "tests/support/QtPrinters.h"
#include "ui/lines/DigestReport.h"
#include "ui/lines/ShownNames.h"
#include "ui/textpane/TextPane.h"
#include "ui/window/LogWriter.h"

#include <gtest/gtest.h>

namespace {

QStringList LinesOf(const TextPane& Log) {
    QStringList lines;
    for (int64_t line = 0; line < Log.document().LineCount(); ++line)
        lines << Log.document().Line(line);
    return lines;
}

TEST(LogWriter, LinesWaitForTheFlushAndFillAnEmptyLogFromItsFirstLine) {
    TextPane log;
    LogWriter writer(log);
    writer.Append(QStringLiteral("un"));
    writer.Append(QString());
    // A document without text still has one empty line. The first flushed line takes its place
    // rather than following it, as the check after the second Flush shows.
    EXPECT_EQ(LinesOf(log), QStringList{QString()});
    writer.Flush();
    writer.Append(QStringLiteral("trois"));
    writer.Flush();
    EXPECT_EQ(LinesOf(log), (QStringList{"un", "", "trois"}));
}

TEST(LogWriter, LinesGoAfterWhatTheUserTypedAndClearDropsQueuedLines) {
    TextPane log;
    log.setPlainText(QStringLiteral("note de l'utilisateur"));
    LogWriter writer(log);
    writer.Append(QStringLiteral("ligne"));
    writer.Flush();
    EXPECT_EQ(LinesOf(log), (QStringList{"note de l'utilisateur", "ligne"}));
    EXPECT_FALSE(log.document().CanUndo()); // the log's own lines are not undone

    writer.Append(QStringLiteral("perdue"));
    writer.Clear();
    // A flush after Clear must bring nothing back, which shows that the queue went along with the
    // text.
    writer.Flush();
    EXPECT_EQ(LinesOf(log), QStringList{QString()});
}

TEST(LogWriter, AShownSourceFollowsTheAppendedLinesAndTheirsFollowIt) {
    TextPane log;
    LogWriter writer(log);
    writer.Append(QStringLiteral("1 Lecture de a"));
    writer.Show(
        std::make_shared<DigestReport>(std::make_shared<ShownNames>(MadeScan({{"a", ""}}))));
    // Queued behind the shown report, so it must come after the report's closing empty line.
    writer.Append(QStringLiteral("après"));
    writer.Flush();
    EXPECT_EQ(LinesOf(log),
              (QStringList{"1 Lecture de a", "MD5 : D41D8CD98F00B204E9800998ECF8427E :", "",
                           "Fichier : a", "", "après"}));
}

} // namespace
