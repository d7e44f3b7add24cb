#include "DigestReport.h"
#include "LogView.h"
#include "LogWriter.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QStringList LinesOf(const LogView& Log) {
    QStringList lines;
    for (int64_t line = 0; line < Log.Document().LineCount(); ++line)
        lines << Log.Document().Line(line);
    return lines;
}

TEST(LogWriter, LinesWaitForTheFlushAndFillAnEmptyLogFromItsFirstLine) {
    LogView log;
    LogWriter writer(log);
    writer.Append(QStringLiteral("un"));
    writer.Append(QString());
    EXPECT_EQ(LinesOf(log), QStringList{QString()});
    writer.Flush();
    writer.Append(QStringLiteral("trois"));
    writer.Flush();
    EXPECT_EQ(LinesOf(log), (QStringList{"un", "", "trois"}));
}

TEST(LogWriter, LinesGoAfterWhatTheUserTypedAndClearDropsQueuedLines) {
    LogView log;
    log.setPlainText(QStringLiteral("note de l'utilisateur"));
    LogWriter writer(log);
    writer.Append(QStringLiteral("ligne"));
    writer.Flush();
    EXPECT_EQ(LinesOf(log), (QStringList{"note de l'utilisateur", "ligne"}));
    EXPECT_FALSE(log.Document().CanUndo()); // the log's own lines are not undone

    writer.Append(QStringLiteral("perdue"));
    writer.Clear();
    writer.Flush();
    EXPECT_EQ(LinesOf(log), QStringList{QString()});
}

TEST(LogWriter, AShownSourceFollowsTheAppendedLinesAndTheirsFollowIt) {
    LogView log;
    LogWriter writer(log);
    writer.Append(QStringLiteral("1 Lecture de a"));
    auto entries = std::make_shared<ShownEntries>();
    entries->Add("a", "D");
    writer.Show(std::make_shared<DigestReport>(entries));
    writer.Append(QStringLiteral("après"));
    writer.Flush();
    EXPECT_EQ(LinesOf(log),
              (QStringList{"1 Lecture de a", "MD5 : D :", "", "Fichier : a", "", "après"}));
}

TEST(LogWriter, DiscardingWritesNothing) {
    LogView log;
    LogWriter writer(log);
    writer.SetDiscarding(true);
    writer.Append(QStringLiteral("ligne"));
    writer.Flush();
    EXPECT_EQ(LinesOf(log), QStringList{QString()});
}

} // namespace
