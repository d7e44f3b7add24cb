/*
 * Hashes many messages side by side on the MD5 lanes and compares the digests with the one-message
 * engine and with a separate oracle. A lane is started, fed whenever it is hungry, advanced by
 * Run() together with the others, and finished once it is hungry again with its whole message fed.
 * DigestOnLanes() is the driver that keeps to this order, while other tests break it on purpose or
 * move a half-done message to another lane. The parameterised tests run once for each lane kind
 * the machine supports.
 */
#include "digest/Md5Lanes.h"

#include "digest/Md5.h"
#include "tests/support/Oracle.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

// Names the kind in test output, for gtest to find next to the enum.
void PrintTo(LaneKind Kind, std::ostream* Out) {
    *Out << LaneKindName(Kind);
}

namespace {

// Constructing lanes of an unsupported kind throws, so the tests take their kinds from here.
std::vector<LaneKind> SupportedKinds() {
    std::vector<LaneKind> kinds;
    for (LaneKind kind : {LaneKind::Portable, LaneKind::Avx2, LaneKind::Avx512})
        if (LaneKindSupported(kind))
            kinds.push_back(kind);
    return kinds;
}

std::string EngineDigest(const std::string& Bytes) {
    Md5 md5;
    md5.Update(Bytes.data(), Bytes.size());
    return DigestText(md5.Finish());
}

// How the driver hands each message to its lane.
struct FeedingPlan {
    const char* name;
    // May exceed what is left of the message: the driver caps it, so SIZE_MAX means all the rest.
    size_t (*pieceSize)(std::mt19937& Random); // bytes of the next feed, before the cap
    bool stalls;                               // hungry lanes sometimes wait a turn
};

size_t Whole(std::mt19937&) {
    return SIZE_MAX;
}

// 0 and 1 bytes, pieces that split blocks, whole blocks and longer runs.
size_t SmallPieces(std::mt19937& Random) {
    // The drawn sizes span 1 to 63, 64 to 263 and 0 to 4999. Braced initialisers are evaluated
    // from left to right, so a given seed yields the same pieces on every run.
    const size_t sizes[] = {0, 1, 1 + Random() % 63, 64, 64 + Random() % 200, Random() % 5000};
    return sizes[Random() % 6];
}

// Read-sized pieces, now and then off the block grid.
size_t ReadPieces(std::mt19937& Random) {
    // Three times out of four 65536 bytes, otherwise 1 to 204800.
    return Random() % 4 ? size_t(64) << 10 : 1 + Random() % (200 << 10);
}

// Digests every message in turn on the lanes: a lane that finishes takes the next message while
// the others go on. Each feed comes from the lane's own buffer, overwritten as soon as the lane
// is hungry, so bytes kept past that point would spoil the digest.
std::vector<std::string> DigestOnLanes(LaneKind Kind, const std::vector<std::string>& Messages,
                                       const FeedingPlan& Feeding, unsigned Seed) {
    Md5Lanes lanes(Kind);
    std::mt19937 random(Seed);
    struct Job {
        int message = -1;
        size_t fed = 0;
        std::string buffer;
    };
    // One job per lane. The vector is never resized, so the buffers the lanes read from stay where
    // they are.
    std::vector<Job> jobs(lanes.Count());
    std::vector<std::string> digests(Messages.size());
    size_t nextMessage = 0, finished = 0;
    while (finished < Messages.size()) {
        for (int lane = 0; lane < lanes.Count(); ++lane) {
            Job& job = jobs[lane];
            // A lane that is not hungry may still be reading its buffer, so it is left alone. With
            // stalls, a hungry lane also sits out about one turn in four.
            if (!lanes.Hungry(lane) || (Feeding.stalls && random() % 4 == 0))
                continue;
            // The same length as before, so the old bytes are overwritten in place.
            job.buffer.assign(job.buffer.size(), '\xA5');
            // Hungry with everything fed means the digest is ready. An empty message gets here
            // too: it is started, fed 0 bytes, and finished on a later turn, when 0 == 0.
            if (job.message >= 0 && job.fed == Messages[job.message].size()) {
                digests[job.message] = DigestText(lanes.Finish(lane));
                job.message = -1;
                ++finished;
            }
            if (job.message < 0) {
                // No message is left for this lane; it stays idle while the others finish theirs.
                if (nextMessage == Messages.size())
                    continue;
                job = Job{static_cast<int>(nextMessage++), 0, {}};
                lanes.Start(lane);
            }
            const std::string& message = Messages[job.message];
            const size_t size = std::min(Feeding.pieceSize(random), message.size() - job.fed);
            // The bytes have to outlive this turn, since the lane reads them during Run(); hence a
            // buffer in the job and not a local one.
            job.buffer = message.substr(job.fed, size);
            lanes.Feed(lane, job.buffer.data(), size);
            job.fed += size;
        }
        // Called once all lanes have had their turn, so that as many as possible have bytes to
        // work on together.
        lanes.Run();
    }
    return digests;
}

std::vector<std::string> ShortMessages() {
    std::vector<std::string> messages;
    // MD5 padding takes at least 9 bytes, so 55 is the longest message that fits one block of 64
    // and 56 needs a second; 119 and 120 are the same edge one block later.
    for (size_t length : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 121, 127, 128, 129})
        messages.push_back(RandomBytes(length, static_cast<unsigned>(length)));
    std::mt19937 random(99);
    for (unsigned seed = 0; seed < 40; ++seed)
        messages.push_back(RandomBytes(random() % 300, 1000 + seed));
    return messages;
}

// Long messages of unequal lengths among short ones, so lanes end at different times.
std::vector<std::string> LongAndShortMessages() {
    std::vector<std::string> messages = {RandomBytes((3 << 20) + 17, 1), RandomBytes(2 << 20, 2),
                                         RandomBytes((1 << 20) + 63, 3)};
    // 4099 is 64 * 64 + 3, so each length leaves another tail: 0, 3, 6 bytes and so on. The
    // longest is 29 * 4099 = 118871 bytes, far shorter than the three above.
    for (unsigned seed = 0; seed < 30; ++seed)
        messages.push_back(RandomBytes(seed * 4099, 2000 + seed));
    return messages;
}

const struct Case {
    const char* name;
    // A function rather than a list, so the messages are made only when the test runs.
    std::vector<std::string> (*messages)();
    FeedingPlan feeding;
} kCases[] = {
    {"short messages fed whole", ShortMessages, {"whole", Whole, false}},
    {"short messages in small pieces", ShortMessages, {"small", SmallPieces, true}},
    {"MiB messages in read-sized pieces", LongAndShortMessages, {"read", ReadPieces, true}},
};

class Md5LanesTest : public testing::TestWithParam<LaneKind> {};

TEST_P(Md5LanesTest, DigestsMatchTheEngineAndTheOracle) {
    for (const Case& c : kCases) {
        const std::vector<std::string> messages = c.messages();
        const std::vector<std::string> digests = DigestOnLanes(GetParam(), messages, c.feeding, 5);
        for (size_t i = 0; i < messages.size(); ++i) {
            const std::string& message = messages[i];
            // Two references: if only this one fails, the engine is at odds with the oracle; if
            // both fail, the lanes are.
            EXPECT_EQ(digests[i], EngineDigest(message)) << c.name << ", " << message.size();
            EXPECT_EQ(digests[i], OracleMd5OfBytes(message)) << c.name << ", " << message.size();
        }
    }
}

TEST_P(Md5LanesTest, FeedsAndEndsOutOfTurnOrOnMissingLanesAreRefused) {
    Md5Lanes lanes(GetParam());
    const std::string bytes(256, 'x');
    EXPECT_THROW(lanes.Feed(0, bytes.data(), 64), std::logic_error); // idle
    EXPECT_THROW(lanes.Finish(0), std::logic_error);
    lanes.Start(0);
    lanes.Feed(0, bytes.data(), bytes.size());
    // The four blocks just fed are still waiting for Run(), so the lane can take no more bytes and
    // cannot be finished.
    EXPECT_FALSE(lanes.Hungry(0));
    EXPECT_THROW(lanes.Feed(0, bytes.data(), 64), std::logic_error);
    EXPECT_THROW(lanes.Finish(0), std::logic_error);
    // Lanes are numbered from 0, so Count() is the first number past the end.
    EXPECT_THROW(lanes.Start(lanes.Count()), std::out_of_range);
    EXPECT_THROW(lanes.Feed(-1, bytes.data(), 64), std::out_of_range);
    lanes.Run();
    // The right digest also shows that the refused calls left the lane's message untouched.
    EXPECT_EQ(DigestText(lanes.Finish(0)), OracleMd5OfBytes(bytes));
}

TEST_P(Md5LanesTest, AMessageTakenOutPartWayGoesOnInAnotherLaneOfAnyKind) {
    std::mt19937 random(5);
    std::string bytes(10000, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    // Taken out after a whole number of blocks, and with a tail of every length kept.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{4159}}) {
        for (LaneKind other : SupportedKinds()) {
            Md5Lanes first(GetParam());
            // Taken out of lane 1 and resumed in lane 2, so the progress cannot depend on the
            // lane's number.
            first.Start(1);
            first.Feed(1, bytes.data(), cut);
            first.Run();
            const Md5Progress progress = first.Suspend(1);
            EXPECT_THROW(first.Finish(1), std::logic_error) << "the lane is idle once taken out";
            Md5Lanes second(other);
            second.Start(0);
            second.Resume(2, progress);
            second.Feed(2, bytes.data() + cut, bytes.size() - cut);
            // Lane 0 hashes the whole message alongside, to show that a resumed lane and a fresh
            // one do not disturb each other.
            second.Feed(0, bytes.data(), bytes.size());
            second.Run();
            // The two lanes have unequal amounts left, 10000 - cut and 10000 bytes, so one may be
            // hungry earlier; finishing a lane that is not hungry would throw.
            while (!second.Hungry(2) || !second.Hungry(0))
                second.Run();
            EXPECT_EQ(DigestText(second.Finish(2)), OracleMd5OfBytes(bytes)) << cut;
            EXPECT_EQ(DigestText(second.Finish(0)), OracleMd5OfBytes(bytes)) << cut;
        }
    }
}

std::string TestNameOf(const testing::TestParamInfo<LaneKind>& Info) {
    // Indexed by the enum's value, so the order here must match that of LaneKind. gtest accepts
    // only letters, digits and underscores in these names.
    const char* names[] = {"Portable", "AVX2", "AVX512"};
    return names[static_cast<int>(Info.param)];
}

INSTANTIATE_TEST_SUITE_P(Kinds, Md5LanesTest, testing::ValuesIn(SupportedKinds()), TestNameOf);

TEST(Md5LaneKinds, BestIsTheWidestSupportedWithItsLaneCount) {
    const struct {
        LaneKind kind;
        int lanes;
    } widestFirst[] = {{LaneKind::Avx512, 16}, {LaneKind::Avx2, 8}, {LaneKind::Portable, 4}};
    bool bestSeen = false;
    for (const auto& k : widestFirst) {
        if (!LaneKindSupported(k.kind)) {
            EXPECT_THROW(Md5Lanes{k.kind}, std::invalid_argument);
            continue;
        }
        // The first supported kind in this order must be the best one. With AVX2 but no AVX-512,
        // the first entry must throw, Avx2 must be the best with 8 lanes, and for Portable only
        // the count of 4 is checked.
        if (!bestSeen) {
            EXPECT_EQ(BestLaneKind(), k.kind) << LaneKindName(k.kind);
        }
        bestSeen = true;
        EXPECT_EQ(Md5Lanes(k.kind).Count(), k.lanes) << LaneKindName(k.kind);
    }
    // Also ensures that the loop has compared BestLaneKind() at least once.
    EXPECT_TRUE(LaneKindSupported(LaneKind::Portable));
}

} // namespace
