#pragma once

#include <QElapsedTimer>

class LogWriter;

// Keeps the window live during a pass: hands queued log lines to the widget and processes
// pending events, at most once every few milliseconds so that a pass does not pay an event-loop
// turn per line.
class MessagePump {
public:
    explicit MessagePump(LogWriter& Log);
    void ProcessMessages();

private:
    LogWriter& m_log;
    QElapsedTimer m_sinceLast;
};
