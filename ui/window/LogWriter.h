#pragma once

#include <QString>

#include <memory>

class AppendedLines;
class LineSource;
class TextPane;

// Feeds the log pane. Lines appended one by one go into a compact store; generated logs are
// handed over whole as sources. The pane hears of new lines at each Flush, which only tells it
// how many there are now: no line is copied into it.
class LogWriter {
public:
    explicit LogWriter(TextPane& Log) : m_log(Log) {}

    void Append(const QString& Line);
    // Source's lines follow what the log holds, as many as it has at each Flush.
    void Show(std::shared_ptr<const LineSource> Source);
    // Empties the log, lines not yet flushed included.
    void Clear();
    void Flush();

private:
    TextPane& m_log;
    std::shared_ptr<AppendedLines> m_appended; // the store the pane follows, while there is one
};
