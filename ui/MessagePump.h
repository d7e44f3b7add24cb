#pragma once

#include <QElapsedTimer>

class LogWriter;

// Keeps the window live during a pass: pending events are processed every few tens of
// milliseconds, and at some of those turns the log pane is told of its new lines, which costs
// it only a repaint since it stores none of them.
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
