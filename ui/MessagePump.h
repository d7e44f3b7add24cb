#pragma once

#include <QElapsedTimer>

class LogWriter;

// Keeps the window live during a pass: pending events are processed every few tens of
// milliseconds, and queued log lines are handed to the widget at some of those points, in
// batches large enough that a pass does not pay a layout and a repaint per line.
class MessagePump {
public:
    explicit MessagePump(LogWriter& Log);
    // A command starts: the event loop has just handled what was pending.
    void Restart();
    void ProcessMessages();

private:
    LogWriter& m_log;
    QElapsedTimer m_sinceEvents;
    QElapsedTimer m_sinceFlush;
};
