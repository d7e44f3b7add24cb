#pragma once

#include <cstdint>

// How many reads go to the device at once: the fewest or the most the plan allows, whichever
// moves more bytes per second there. Each is measured over two trials at the start, in turn
// (one each when one is far the faster), and the faster kept; every GiB or so the other is tried
// again and taken only for a clear gain, so that the choice never flip-flops. Time counts while
// files wait for the device: the readers' own time would leave out what the kernel reads ahead for
// them. A trial of another number starts its clock once the reads of the last have ended, so
// that the slow reads of one number are not timed as the other's. A trial ends after a few tens of
// MiB and a twentieth of a second, or a quarter of a second whatever it read, so that a slow choice
// costs little. Its owner calls it one thread at a time, with times in seconds.
class ReaderChoice {
public:
    ReaderChoice(int Fewest, int Most, bool StartWithFewest);

    int Readers() const { return m_readers; }
    // Files wait for the device from Now on, or none do any more.
    void Wanted(double Now);
    void Unwanted(double Now);
    // A read starts; what it returns goes back with its end.
    int ReadStarts();
    void ReadEnds(int Started, double Now, int64_t Bytes);
    // Times the kept number changed after the first choice.
    int Changes() const { return m_changes; }

private:
    // The trials at the start, in this order, then the kept number and its retries.
    enum class Phase { First, Second, Third, Fourth, Kept, Retry, Fixed };
    struct Totals {
        int64_t bytes = 0;
        double time = 0;
    };

    void EndTrial(int64_t Bytes, double Time);
    void TryOther();

    const int m_fewest;
    const int m_most;
    const int m_first;
    int m_readers;
    Phase m_phase;
    int m_changes = 0;
    Totals m_firstTotals;
    Totals m_otherTotals;
    Totals m_kept; // since the kept number was chosen
    int64_t m_bytesSinceChoice = 0;

    bool m_wanted = false;
    double m_wantedSince = 0;
    // The trial under way: the bytes of the reads that started in it once the other number's
    // reads had ended, and the time files waited for the device since then.
    int m_trial = 0;
    int m_inFlight = 0;
    int m_earlierInFlight = 0;
    double m_time = 0;
    int64_t m_bytes = 0;
};
