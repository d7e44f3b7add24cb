/*
 * Keeps at most one open store for single lines: Append creates it on demand, while Show and Clear
 * drop it, so the next Append starts a new one behind what the pane follows.
 */
#include "ui/window/LogWriter.h"

#include "ui/textpane/AppendedLines.h"
#include "ui/textpane/TextPane.h"

void LogWriter::Append(const QString& Line) {
    if (!m_appended) {
        m_log.refresh(); // what the source followed so far gained stays before these lines
        m_appended = std::make_shared<AppendedLines>();
        m_log.follow(m_appended);
    }
    m_appended->Append(Line);
}

void LogWriter::Show(std::shared_ptr<const LineSource> Source) {
    m_log.refresh();
    m_appended.reset();
    m_log.follow(std::move(Source));
}

void LogWriter::Clear() {
    m_appended.reset();
    m_log.clear();
}

void LogWriter::Flush() {
    m_log.refresh();
}
