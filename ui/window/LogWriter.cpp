#include "ui/window/LogWriter.h"

#include "ui/textpane/AppendedLines.h"
#include "ui/textpane/TextPane.h"

void LogWriter::Append(const QString& Line) {
    if (!m_appended) {
        m_log.Refresh(); // what the source followed so far gained stays before these lines
        m_appended = std::make_shared<AppendedLines>();
        m_log.Follow(m_appended);
    }
    m_appended->Append(Line);
}

void LogWriter::Show(std::shared_ptr<const LineSource> Source) {
    m_log.Refresh();
    m_appended.reset();
    m_log.Follow(std::move(Source));
}

void LogWriter::Clear() {
    m_appended.reset();
    m_log.Clear();
}

void LogWriter::Flush() {
    m_log.Refresh();
}
