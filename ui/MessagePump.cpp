#include "MessagePump.h"

#include "LogWriter.h"

#include <QCoreApplication>

namespace {
// Events are handled at least every 50 ms: the interval, plus the time to hand over at most
// kMaxPendingLines lines (a few microseconds each).
constexpr qint64 kIntervalMs = 25;
constexpr int kMaxPendingLines = 5000;
} // namespace

MessagePump::MessagePump(LogWriter& Log) : m_log(Log) {
    m_sinceLast.start();
}

void MessagePump::ProcessMessages() {
    if (m_sinceLast.elapsed() < kIntervalMs && m_log.PendingLines() < kMaxPendingLines)
        return;
    m_log.Flush();
    QCoreApplication::processEvents();
    m_sinceLast.restart();
}
