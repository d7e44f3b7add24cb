#include "LogWriter.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace {
constexpr double kFlushBudgetNs = 20e6;
} // namespace

bool LogWriter::BatchFull() const {
    return m_pendingLines * m_nanosecondsPerLine >= kFlushBudgetNs;
}

void LogWriter::Append(const QString& Line) {
    if (m_pendingLines > 0)
        m_pending += QLatin1Char('\n');
    m_pending += Line;
    ++m_pendingLines;
}

void LogWriter::Clear() {
    m_pending.clear();
    m_pendingLines = 0;
    m_log.clear();
}

void LogWriter::Flush() {
    if (m_pendingLines == 0)
        return;
    QElapsedTimer flushTime;
    flushTime.start();
    QTextDocument& document = *m_log.document();
    QScrollBar& scrollBar = *m_log.verticalScrollBar();
    const bool followEnd = scrollBar.value() == scrollBar.maximum();

    // The lines are not the user's edits: keeping them for undo would double the memory.
    document.setUndoRedoEnabled(false);
    QTextCursor end(&document);
    // One edit block: the layout hears of the change once, not once per line.
    end.beginEditBlock();
    end.movePosition(QTextCursor::End);
    // An empty log is one empty line, which the first line written replaces.
    if (!document.isEmpty())
        end.insertBlock();
    end.insertText(m_pending);
    end.endEditBlock();
    document.setUndoRedoEnabled(true);

    if (followEnd)
        scrollBar.setValue(scrollBar.maximum());
    // Small flushes are mostly fixed cost: they would overstate the cost per line.
    if (m_pendingLines >= 500)
        m_nanosecondsPerLine =
            (m_nanosecondsPerLine + double(flushTime.nsecsElapsed()) / m_pendingLines) / 2;
    m_pending.clear();
    m_pendingLines = 0;
}
