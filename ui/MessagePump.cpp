#include "MessagePump.h"

#include "LogWriter.h"

#include <QCoreApplication>

namespace {
constexpr qint64 kIntervalMs = 20;
}

MessagePump::MessagePump(LogWriter& Log) : m_log(Log) {
    m_sinceLast.start();
}

void MessagePump::ProcessMessages() {
    if (m_sinceLast.elapsed() < kIntervalMs)
        return;
    m_log.Flush();
    QCoreApplication::processEvents();
    m_sinceLast.restart();
}
