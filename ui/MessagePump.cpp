#include "MessagePump.h"

#include "LogWriter.h"

#include <QCoreApplication>

namespace {
// Input is handled well within 50 ms.
constexpr qint64 kEventIntervalMs = 25;
} // namespace

MessagePump::MessagePump(LogWriter& Log) : m_log(Log) {
    Restart();
}

void MessagePump::Restart() {
    m_sinceEvents.start();
}

void MessagePump::ProcessMessages() {
    if (m_sinceEvents.elapsed() < kEventIntervalMs)
        return;
    m_log.Flush();
    QCoreApplication::processEvents();
    m_sinceEvents.restart();
}
