#pragma once

// The program's entry in the task bar or dock, as far as progress goes; tests record it.
class LauncherEntry {
public:
    virtual ~LauncherEntry() = default;
    // Fraction from 0 to 1.
    virtual void ShowProgress(double Fraction) = 0;
    virtual void HideProgress() = 0;
    // Returns once what was sent so far has left the program: it may end right after.
    virtual void WaitUntilSent() = 0;
};

// Announces the progress on the session bus, where task managers and docks listen for it
// (com.canonical.Unity.LauncherEntry). Without a bus or a listener it does nothing.
class SessionBusLauncherEntry final : public LauncherEntry {
public:
    void ShowProgress(double Fraction) override;
    void HideProgress() override;
    // Qt queues an update for its bus thread; a round trip to the bus after it proves that the
    // bus has it, waiting a second at most.
    void WaitUntilSent() override;
};
