#include "LogWriter.h"

#include "QtPrinters.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

QStringList LinesOf(const QPlainTextEdit& Log) {
    return Log.toPlainText().split(QLatin1Char('\n'));
}

TEST(LogWriter, LinesWaitForTheFlushAndFillAnEmptyLogFromItsFirstLine) {
    QPlainTextEdit log;
    LogWriter writer(log);
    writer.Append(QStringLiteral("un"));
    writer.Append(QString());
    EXPECT_EQ(log.toPlainText(), QString());
    writer.Flush();
    writer.Append(QStringLiteral("trois"));
    writer.Flush();
    EXPECT_EQ(LinesOf(log), (QStringList{"un", "", "trois"}));
}

TEST(LogWriter, LinesGoAfterWhatTheUserTypedAndClearDropsQueuedLines) {
    QPlainTextEdit log;
    log.setPlainText(QStringLiteral("note de l'utilisateur"));
    LogWriter writer(log);
    writer.Append(QStringLiteral("ligne"));
    writer.Flush();
    EXPECT_EQ(LinesOf(log), (QStringList{"note de l'utilisateur", "ligne"}));
    EXPECT_FALSE(log.document()->isUndoAvailable()); // the log's own lines are not undone

    writer.Append(QStringLiteral("perdue"));
    writer.Clear();
    writer.Flush();
    EXPECT_EQ(log.toPlainText(), QString());
}

TEST(LogWriter, ABatchIsFullOnceItWouldTakeAboutTwentyMilliseconds) {
    QPlainTextEdit log;
    LogWriter writer(log);
    int lines = 0;
    while (!writer.BatchFull() && lines < 1000000) {
        writer.Append(QStringLiteral("Fichier : photo.jpg"));
        ++lines;
    }
    // Between a few hundred lines and a few hundred thousand, whatever the machine.
    EXPECT_GT(lines, 100);
    EXPECT_LT(lines, 1000000);
    writer.Flush();
    EXPECT_EQ(log.document()->blockCount(), lines);
    EXPECT_FALSE(writer.BatchFull());
}

} // namespace
