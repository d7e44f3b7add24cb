#pragma once

#include <QString>

class QPlainTextEdit;

// Appends whole lines at the end of the log. Lines wait in a queue and reach the widget in one
// batch at each Flush: one insertion per line would make a large report take minutes.
class LogWriter {
public:
    explicit LogWriter(QPlainTextEdit& Log) : m_log(Log) {}

    void Append(const QString& Line);
    // Empties the log, queued lines included.
    void Clear();
    void Flush();
    int PendingLines() const { return m_pendingLines; }
    // True once the queued lines would take about as long to hand over as the window may go
    // without handling events; the cost per line is measured on the flushes so far.
    bool BatchFull() const;

private:
    QPlainTextEdit& m_log;
    QString m_pending;
    int m_pendingLines = 0;
    double m_nanosecondsPerLine = 4000; // a first guess, replaced by what the flushes measure
};
