#include "MessagePump.h"

#include "LogWriter.h"

#include <QCoreApplication>

namespace {
// Input is handled well within 50 ms: every kEventIntervalMs, and around each hand-over of a
// batch of lines, which takes about 20 ms (see LogWriter::BatchFull).
constexpr qint64 kEventIntervalMs = 25;
constexpr qint64 kFlushIntervalMs = 100;
constexpr qint64 kRecentMs = 10;
} // namespace

MessagePump::MessagePump(LogWriter& Log) : m_log(Log) {
    Restart();
}

void MessagePump::Restart() {
    m_sinceEvents.start();
    m_sinceFlush.start();
}

void MessagePump::ProcessMessages() {
    const bool flushDue = m_log.BatchFull() ||
                          (m_log.PendingLines() > 0 && m_sinceFlush.elapsed() >= kFlushIntervalMs);
    if (!flushDue && m_sinceEvents.elapsed() < kEventIntervalMs)
        return;
    if (flushDue) {
        // Events first when the last turn is not recent, so the hand-over never stretches a gap.
        if (m_sinceEvents.elapsed() >= kRecentMs) {
            QCoreApplication::processEvents();
            m_sinceEvents.restart();
        }
        m_log.Flush();
        m_sinceFlush.restart();
    }
    QCoreApplication::processEvents();
    m_sinceEvents.restart();
}
