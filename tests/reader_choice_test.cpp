// How many reads go to the device at once, against devices whose throughput each number gives is
// known: the choice follows what the device does, whatever its first guess, and does not flip.
#include "core/scan/ReaderChoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

constexpr int64_t kMiB = 1 << 20;
constexpr int64_t kGiB = int64_t{1} << 30;

// A device: the bytes per second it moves with one read in flight and with several, as the
// bytes read so far leave them.
struct Device {
    std::function<double(int64_t Done)> one;
    std::function<double(int64_t Done)> several;
};

Device Steady(double One, double Several) {
    return {[=](int64_t) { return One; }, [=](int64_t) { return Several; }};
}

// Reads Total bytes in reads of 1 MiB, as many at once as the choice says, each batch taking
// what the device gives that number. Returns the number of readers after each MiB.
struct Drive {
    Drive(ReaderChoice& Choice, const Device& Model) : choice(Choice), device(Model) {}

    ReaderChoice& choice;
    const Device& device;
    double now = 0;
    int64_t done = 0;
    std::vector<int> readers; // after each MiB

    double Rate(int Count) const { return Count == 1 ? device.one(done) : device.several(done); }

    // Files of Total bytes in all wait for the device from now on.
    void Read(int64_t Total) {
        choice.Wanted(now, Total - done);
        while (done < Total) {
            const int count = choice.Readers();
            const double rate = Rate(count);
            std::vector<ReaderChoice::Token> started;
            for (int read = 0; read < count; ++read)
                started.push_back(choice.ReadStarts());
            now += count * kMiB / rate;
            for (int read = 0; read < count; ++read) {
                choice.ReadEnds(started[read], now, kMiB);
                done += kMiB;
                readers.push_back(count);
            }
        }
    }
    // As a device with one head, a disk: it serves the reads one after the other, each taking
    // as long as the number of reads in flight at its start makes it, and each reader starts its
    // next as soon as its last ends. A change of number meets the reads of the other still queued.
    void ReadOneHead(int64_t Total) {
        struct Read {
            double end;
            ReaderChoice::Token started;
        };
        std::vector<Read> queued; // in the order the head serves them
        double headFree = now;
        choice.Wanted(now, Total - done);
        while (done < Total) {
            while (static_cast<int>(queued.size()) < choice.Readers()) {
                headFree = std::max(headFree, now) + kMiB / Rate(choice.Readers());
                queued.push_back({headFree, choice.ReadStarts()});
            }
            now = queued.front().end;
            choice.ReadEnds(queued.front().started, now, kMiB);
            readers.push_back(choice.Readers());
            queued.erase(queued.begin());
            done += kMiB;
        }
    }
    // The number of readers from the MiB From on, if it never changed; 0 if it did.
    int SettledFrom(int64_t From) const {
        const int first = readers[static_cast<size_t>(From / kMiB)];
        for (size_t i = static_cast<size_t>(From / kMiB); i < readers.size(); ++i)
            if (readers[i] != first)
                return 0;
        return first;
    }
    // Bytes read from From to To with another number of readers than Count.
    int64_t OtherThan(int Count, int64_t From, int64_t To) const {
        int64_t other = 0;
        for (size_t i = static_cast<size_t>(From / kMiB); i < static_cast<size_t>(To / kMiB); ++i)
            other += readers[i] != Count ? kMiB : 0;
        return other;
    }
};

TEST(ReaderChoice, KeepsTheFasterOfOneAndSeveralWhateverTheFirstGuess) {
    struct Case {
        const char* what;
        Device device;
        bool startWithOne;
        int expected;
    } cases[] = {
        {"spinning disk that says it does not spin", Steady(120e6, 30e6), false, 1},
        {"spinning disk that says so", Steady(120e6, 30e6), true, 1},
        {"virtual disk that says it spins", Steady(900e6, 2000e6), true, 4},
        {"flash that says so", Steady(900e6, 2000e6), false, 4},
    };
    for (const Case& c : cases) {
        ReaderChoice choice(1, 4, c.startWithOne);
        Drive drive(choice, c.device);
        drive.Read(3 * kGiB);
        // Chosen within the first tens of MiB, then kept: the retries every GiB see no gain.
        EXPECT_EQ(drive.SettledFrom(100 * kMiB), 0) << c.what << ": retried every GiB";
        EXPECT_EQ(choice.Readers(), c.expected) << c.what;
        EXPECT_EQ(choice.Changes(), 0) << c.what;
        // Two trials at the start and one per GiB after, each a few tens of MiB at most.
        const int64_t other = drive.OtherThan(c.expected, 0, 3 * kGiB);
        EXPECT_LE(other, 4 * 64 * kMiB) << c.what;
        EXPECT_GE(other, 3 * kMiB) << c.what << ": the other was not tried every GiB";
    }
}

TEST(ReaderChoice, ATrialOfTheSlowerEndsWithinAQuarterSecondOfDeviceTime) {
    // Several readers move 20 MB/s here: a trial of 32 MiB would take a second and a half.
    // They are tried for a quarter of a second, 5 MB; five times slower than one reader, they
    // are not tried a second time.
    ReaderChoice choice(1, 2, false);
    const Device device = Steady(100e6, 20e6);
    Drive drive(choice, device);
    drive.Read(128 * kMiB);
    EXPECT_EQ(choice.Readers(), 1);
    EXPECT_LT(drive.OtherThan(1, 0, 128 * kMiB), 7 * kMiB);
}

TEST(ReaderChoice, NoiseWithinAClearGainNeverFlipsTheChoice) {
    // Both give about the same; each batch is up to 20 % off either way.
    int tick = 0;
    const Device noisy{[&](int64_t) { return 500e6 * (++tick % 3 == 0 ? 1.2 : 0.85); },
                       [&](int64_t) { return 500e6 * (++tick % 5 == 0 ? 0.8 : 1.15); }};
    for (bool startWithOne : {true, false}) {
        ReaderChoice choice(1, 2, startWithOne);
        Drive drive(choice, noisy);
        drive.Read(8 * kGiB);
        EXPECT_EQ(choice.Changes(), 0) << startWithOne;
    }
}

TEST(ReaderChoice, ADeviceThatChangesIsFollowedAtTheNextRetry) {
    // Several readers become three times faster after 2 GiB, as when the folder's files move on
    // to another disk of an array.
    const Device device{[](int64_t) { return 400e6; },
                        [](int64_t Done) { return Done < 2 * kGiB ? 200e6 : 1200e6; }};
    ReaderChoice choice(1, 3, true);
    Drive drive(choice, device);
    drive.Read(2 * kGiB);
    EXPECT_EQ(choice.Readers(), 1);
    drive.Read(4 * kGiB);
    EXPECT_EQ(choice.Readers(), 3);
    EXPECT_EQ(choice.Changes(), 1);
    // Taken at the first retry after the change, about 2.2 GiB in, and kept.
    EXPECT_LE(drive.OtherThan(3, int64_t{5} * kGiB / 2, 4 * kGiB), 32 * kMiB);
}

TEST(ReaderChoice, TheSlowReadsOfOneNumberAreNotTimedAsTheOthers) {
    // One reader is 40 % faster. Started with several, one reader's first trial waits behind
    // their last reads, which the head serves at the pace of several.
    for (bool startWithOne : {true, false}) {
        ReaderChoice choice(1, 4, startWithOne);
        const Device device = Steady(28e6, 20e6);
        Drive drive(choice, device);
        drive.ReadOneHead(512 * kMiB);
        EXPECT_EQ(choice.Readers(), 1) << startWithOne;
    }
}

TEST(ReaderChoice, TooLittleToDecideIsReadAtOnceUntilMoreComes) {
    // A small folder on a disk with one head that says it spins: read with the most at once, no
    // trial of one reader, though one would be faster.
    ReaderChoice choice(1, 4, true);
    const Device device = Steady(120e6, 30e6);
    Drive drive(choice, device);
    const int64_t small = ReaderChoice::kBytesToDecide - kMiB;
    drive.Read(small);
    EXPECT_EQ(drive.SettledFrom(0), 4);
    // More files come: once enough bytes wait, the trials start, the plan's guess first.
    drive.Read(small + kGiB);
    EXPECT_EQ(drive.readers[static_cast<size_t>(small / kMiB) + 1], 1);
    EXPECT_EQ(choice.Readers(), 1);
    EXPECT_EQ(choice.Changes(), 0);
}

TEST(ReaderChoice, ASingleNumberIsNeverTried) {
    ReaderChoice choice(2, 2, true);
    const Device device = Steady(100e6, 1e6);
    Drive drive(choice, device);
    drive.Read(2 * kGiB);
    EXPECT_EQ(drive.SettledFrom(0), 2);
    EXPECT_EQ(choice.Changes(), 0);
}

} // namespace
