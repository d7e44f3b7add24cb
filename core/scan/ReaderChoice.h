#pragma once

#include <cstdint>

// How many reads go to the device at once: the fewest or the most the plan allows, whichever
// moves more bytes per second there.
//
// Until enough bytes have waited for the device to tell the two apart (a small folder never
// has), the most read at once: nothing waits for a decision. Then the trials: the first number
// (the plan's guess), the other, then both again, one trial each when one is far the faster; the
// faster is kept. Every GiB or so the other is tried again and taken only for a clear gain, so
// that the choice never flip-flops.
//
// Time counts while files wait for the device: the readers' own time would leave out what the
// kernel reads ahead for them. A trial's clock starts once the reads that began before it have
// ended, so that the slow reads of one number are not timed as the other's. A trial ends after a
// few tens of MiB and a twentieth of a second, or a quarter of a second whatever it read, so that
// a slow choice costs little. Its owner calls it one thread at a time, with times in seconds.
class ReaderChoice {
public:
    ReaderChoice(int Fewest, int Most, bool StartWithFewest);

    int Readers() const { return m_readers; }
    // Bytes more wait for the device from Now on.
    void Wanted(double Now, int64_t Bytes);
    // None wait any more.
    void Unwanted(double Now);
    // A read starts; its token goes back with its end.
    struct Token {
        int trial = 0;      // the trial under way when it started
        bool timed = false; // it started once the reads of the trial's other number had ended
    };
    Token ReadStarts();
    void ReadEnds(Token Started, double Now, int64_t Bytes);
    // Times the kept number changed after the first choice.
    int Changes() const { return m_changes; }

    // Bytes waiting for the device before the trials start.
    static constexpr int64_t kBytesToDecide = 64 << 20;

private:
    enum class Stage {
        Untried, // too little known to wait for the device: the most read at once
        Trials,  // the trials at the start, m_trialsDone of them so far
        Settled, // the faster one kept
        Retry,   // the other tried again
        Fixed,   // one number only
    };
    struct Totals {
        int64_t bytes = 0;
        double time = 0;
    };

    void StartTrials(double Now);
    void EndTrial(int64_t Bytes, double Time);
    void EndStartTrial(int64_t Bytes, double Time);
    // Readers becomes Count from Now on; the trial that follows times none of the reads before.
    void Switch(int Count, double Now);
    int Other() const { return m_readers == m_fewest ? m_most : m_fewest; }

    const int m_fewest;
    const int m_most;
    const int m_first;
    int m_readers;
    Stage m_stage;
    int m_trialsDone = 0;
    int m_changes = 0;
    Totals m_firstTotals;
    Totals m_otherTotals;
    Totals m_kept; // since the kept number was chosen
    int64_t m_bytesSinceChoice = 0;
    int64_t m_bytesWanted = 0;

    bool m_wanted = false;
    double m_wantedSince = 0;
    // The trial under way: the bytes of its timed reads, and the time files waited for the
    // device since its clock started.
    int m_trial = 0;
    int m_inFlight = 0;
    int m_earlierInFlight = 0; // reads begun before the trial, not ended yet
    double m_time = 0;
    int64_t m_bytes = 0;
};
