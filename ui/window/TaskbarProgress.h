#pragma once

#include <QtGlobal>

#include <functional>

class LauncherEntry;

// The progress of a long pass on the program's task bar entry, sent a few times a second at
// most whatever the rate of Show.
class TaskbarProgress {
public:
    using Clock = std::function<qint64()>; // milliseconds, never going back

    explicit TaskbarProgress(LauncherEntry& Entry, Clock Now = SteadyMilliseconds);
    // Fraction from 0 to 1 of the pass done so far.
    void Show(double Fraction);
    void Hide();
    // Hides the progress and returns once the entry has passed on all it was sent: the program
    // may end right after, in the middle of a pass.
    void HideBeforeExit();

    static qint64 SteadyMilliseconds();

private:
    LauncherEntry& m_entry;
    Clock m_now;
    bool m_shown = false;
    bool m_sentNotWaitedFor = false; // anything sent that HideBeforeExit has not waited for
    double m_lastFraction = 0;
    qint64 m_lastSentMs = 0;
};

// Hides the progress when a pass leaves its scope, whether it ended or failed.
class TaskbarProgressScope {
public:
    explicit TaskbarProgressScope(TaskbarProgress& Progress) : m_progress(Progress) {}
    ~TaskbarProgressScope() { m_progress.Hide(); }
    TaskbarProgressScope(const TaskbarProgressScope&) = delete;
    TaskbarProgressScope& operator=(const TaskbarProgressScope&) = delete;

private:
    TaskbarProgress& m_progress;
};

// The progress on the desktop's task bar, through the session bus.
TaskbarProgress& DesktopTaskbarProgress();
