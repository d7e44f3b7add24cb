#include "LogWriter.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

void LogWriter::Append(const QString& Line) {
    if (m_hasPending)
        m_pending += QLatin1Char('\n');
    m_pending += Line;
    m_hasPending = true;
}

void LogWriter::Clear() {
    m_pending.clear();
    m_hasPending = false;
    m_log.clear();
}

void LogWriter::Flush() {
    if (!m_hasPending)
        return;
    QTextDocument& document = *m_log.document();
    QScrollBar& scrollBar = *m_log.verticalScrollBar();
    const bool followEnd = scrollBar.value() == scrollBar.maximum();

    // The lines are not the user's edits: keeping them for undo would double the memory.
    document.setUndoRedoEnabled(false);
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    // An empty log is one empty line, which the first line written replaces.
    if (!document.isEmpty())
        end.insertBlock();
    end.insertText(m_pending);
    document.setUndoRedoEnabled(true);

    m_pending.clear();
    m_hasPending = false;
    if (followEnd)
        scrollBar.setValue(scrollBar.maximum());
}
