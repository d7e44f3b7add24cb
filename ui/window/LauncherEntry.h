#pragma once

// The program's entry in the task bar or dock, as far as progress goes; tests record it.
class LauncherEntry {
public:
    virtual ~LauncherEntry() = default;
    // Fraction from 0 to 1.
    virtual void ShowProgress(double Fraction) = 0;
    virtual void HideProgress() = 0;
};

// Announces the progress on the session bus, where task managers and docks listen for it
// (com.canonical.Unity.LauncherEntry). Without a bus or a listener it does nothing.
class SessionBusLauncherEntry final : public LauncherEntry {
public:
    void ShowProgress(double Fraction) override;
    void HideProgress() override;
};
