#include "MessagePump.h"

#include "LogWriter.h"

#include <QCoreApplication>

namespace {
// Input is handled well within 50 ms.
constexpr qint64 kEventIntervalMs = 25;
// The pane repaints when told of new lines; ten times a second is enough to watch them come.
constexpr qint64 kFlushIntervalMs = 100;
} // namespace

MessagePump::MessagePump(LogWriter& Log) : m_log(Log) {
    Restart();
}

void MessagePump::Restart() {
    m_sinceEvents.start();
    m_sinceFlush.start();
}

void MessagePump::ProcessMessages() {
    if (m_sinceEvents.elapsed() < kEventIntervalMs)
        return;
    if (m_sinceFlush.elapsed() >= kFlushIntervalMs) {
        m_log.Flush();
        m_sinceFlush.restart();
    }
    QCoreApplication::processEvents();
    m_sinceEvents.restart();
}
