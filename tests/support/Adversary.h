#pragma once

// Other processes racing the removal, for the tests that attack it with real processes.

#include <sched.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

// Writes Content to a new or emptied file at Path; false on failure.
bool WriteNew(const std::string& Path, const std::string& Content);

// Busy for Time, without giving the processor up.
void Spin(std::chrono::microseconds Time);

// Keeps the calling process on one processor of those it may use, so that two racing
// processes run side by side where there are two.
void RunOnProcessor(int Index);

// The test process on one processor and its adversaries on the next, until destroyed.
class SideBySide {
public:
    SideBySide();
    ~SideBySide();
    SideBySide(const SideBySide&) = delete;
    SideBySide& operator=(const SideBySide&) = delete;

private:
    cpu_set_t m_allowed;
    bool m_restore = false;
};

// Another process that runs Body and hands back the lines it writes to Report.
class Adversary {
public:
    explicit Adversary(const std::function<void(std::vector<std::string>& Report)>& Body);
    ~Adversary();
    Adversary(const Adversary&) = delete;
    Adversary& operator=(const Adversary&) = delete;
    // Waits for the end and returns the report, one entry per line.
    std::vector<std::string> Finish();

private:
    pid_t m_pid = -1;
    int m_report = -1;
};

// Saves the file Copy until Deadline the way editors and sync clients do, as fast as it can: it
// exchanges Copy with its temporary file Temporary over and over, so that Copy flips between two
// versions, and now and then discards the version it got back and writes a new one, alternately
// Same and unique. Returns the unique versions it did not discard itself: each must still be in
// the folder at the end, under some name.
std::set<std::string> SaveVersions(const std::string& Copy, const std::string& Temporary,
                                   const std::string& Same, Clock::time_point Deadline);
