#include "ui/window/TaskbarProgress.h"

#include "ui/window/LauncherEntry.h"

#include <chrono>

namespace {
// Enough for a bar to move smoothly, and a fast pass does not flood the bus.
constexpr qint64 kMinIntervalMs = 250;
} // namespace

TaskbarProgress::TaskbarProgress(LauncherEntry& Entry, Clock Now)
    : m_entry(Entry), m_now(std::move(Now)) {}

void TaskbarProgress::Show(double Fraction) {
    const qint64 now = m_now();
    if (m_shown) {
        if (Fraction == m_lastFraction)
            return;
        // The end of a pass always goes out, so that a listener sees where it ended.
        if (Fraction < 1 && now - m_lastSentMs < kMinIntervalMs)
            return;
    }
    m_entry.ShowProgress(Fraction);
    m_shown = true;
    m_sentNotWaitedFor = true;
    m_lastFraction = Fraction;
    m_lastSentMs = now;
}

void TaskbarProgress::Hide() {
    if (!m_shown)
        return;
    m_entry.HideProgress();
    m_shown = false;
}

void TaskbarProgress::HideBeforeExit() {
    Hide();
    if (!m_sentNotWaitedFor)
        return;
    m_entry.WaitUntilSent();
    m_sentNotWaitedFor = false;
}

qint64 TaskbarProgress::SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TaskbarProgress& DesktopTaskbarProgress() {
    static SessionBusLauncherEntry entry;
    static TaskbarProgress progress(entry);
    return progress;
}
