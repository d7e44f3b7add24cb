/*
 * Checks the MD5 code at three levels: an Md5 object fed by hand, DigestOfStream over a scripted
 * stream, and DigestOfFile over real files. Short known texts have their digests written out;
 * random content is compared with what the oracle helpers compute.
 */
#include "digest/Md5.h"
#include "platform/FileErrors.h"
#include "tests/support/StreamDigest.h"

#include "tests/support/Oracle.h"
#include "tests/support/ScriptedStream.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {

// Goes through DigestOfStream, so the tests that use it cover the reading as well as the hash.
std::string DigestOf(const std::string& Bytes) {
    ScriptedStream stream(Bytes);
    return DigestText(DigestOfStream(stream));
}

const char kEightyDigits[] =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

TEST(Md5Digest, Rfc1321SuiteInUpperCase) {
    const std::pair<const char*, const char*> suite[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {kEightyDigits, "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& [message, digest] : suite)
        EXPECT_EQ(DigestOf(message), digest) << '"' << message << '"';
}

TEST(Md5Digest, BytesAreInTheOrderOfTheText) {
    Md5 md5;
    md5.Update("abc", 3);
    const Md5Digest digest = md5.Finish();
    // 900150983CD24FB0...
    EXPECT_EQ(digest.Bytes[0], 0x90);
    EXPECT_EQ(digest.Bytes[1], 0x01);
    // The last pair of digits in the text for "abc", ...7F72.
    EXPECT_EQ(digest.Bytes[15], 0x72);
}

TEST(Md5Digest, LowBytesKeepTheirLeadingZero) {
    // Each byte must give two digits: 0x0A printed as a lone A would shorten and shift the text.
    Md5Digest digest{};
    digest.Bytes[0] = 0x0A;
    digest.Bytes[15] = 0x01;
    EXPECT_EQ(DigestText(digest), "0A000000000000000000000000000001");
}

TEST(Md5Digest, LengthsAroundThePaddingLimitMatchTheOracle) {
    // Padding adds one byte and an 8-byte length: 55 + 1 + 8 = 64 still fills a single block,
    // while 56 needs a second. 119 and 120 are the same edge one block later.
    for (size_t length : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129}) {
        const std::string bytes = RandomBytes(length, static_cast<unsigned>(length));
        EXPECT_EQ(DigestOf(bytes), OracleMd5OfBytes(bytes)) << length << " bytes";
    }
}

TEST(Md5Digest, AnySplitIntoPiecesGivesTheSameDigest) {
    const std::string bytes = RandomBytes(20000, 7);
    const std::string whole = DigestOf(bytes);
    EXPECT_EQ(whole, OracleMd5OfBytes(bytes));
    // Fed straight, in pieces of 0, 1, 63, 64 and 65 bytes and more.
    const size_t sizes[] = {0, 1, 63, 64, 65, 0, 127, 4096, 3};
    Md5 md5;
    // turn advances even on an empty piece, so a size of 0 cannot stall the loop. One round of
    // sizes feeds 4419 bytes; in the fifth round the 4096 piece is cut to the 2004 bytes left.
    for (size_t fed = 0, turn = 0; fed < bytes.size(); ++turn) {
        const size_t size = std::min(sizes[turn % std::size(sizes)], bytes.size() - fed);
        md5.Update(bytes.data() + fed, size);
        fed += size;
    }
    EXPECT_EQ(DigestText(md5.Finish()), whole);
    // Read from streams that deliver such pieces.
    const std::vector<std::vector<int32_t>> splits = {
        {1}, {63}, {64}, {65}, {1, 63, 64, 65, 127}, {4095, 1}, {3, 200, 4096, 17}};
    for (const auto& pieces : splits) {
        ScriptedStream stream(bytes);
        stream.PieceSizes = pieces;
        EXPECT_EQ(DigestText(DigestOfStream(stream)), whole) << "first piece " << pieces[0];
    }
}

TEST(StreamDigest, ReadCountEndsWithoutAnEmptyReadOnWholeBlocks) {
    struct Case {
        size_t size;
        // 8193 bytes take three reads, 4096 + 4096 + 1. 8192 take two: the end must be known
        // without a further read that returns nothing.
        int reads;
    } cases[] = {{0, 1}, {1, 1}, {4096, 1}, {8192, 2}, {8193, 3}};
    for (const Case& c : cases) {
        ScriptedStream stream(std::string(c.size, 'x'));
        DigestOfStream(stream);
        EXPECT_EQ(stream.Reads, c.reads) << c.size << " bytes";
    }
}

TEST(StreamDigest, DigestsFromTheStartAndRestoresThePosition) {
    const std::string bytes = RandomBytes(10000, 3);
    ScriptedStream stream(bytes);
    stream.Seek(5000);
    EXPECT_EQ(DigestText(DigestOfStream(stream)), OracleMd5OfBytes(bytes));
    EXPECT_EQ(stream.Position(), 5000);
}

TEST(StreamDigest, FailedReadRaisesAndRestoresThePosition) {
    ScriptedStream stream(RandomBytes(10000, 4));
    stream.Seek(1234);
    // 1808 of the 10000 bytes lie beyond this limit, so the failure comes midway, once the
    // position has left 1234.
    stream.FailAfterBytes = 8192;
    EXPECT_THROW(DigestOfStream(stream), FileReadError);
    EXPECT_EQ(stream.Position(), 1234);
}

TEST(FileDigest, RandomFilesMatchTheOracle) {
    TempFolder folder;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        // The product wraps at 32 bits, which scatters the sizes below 600 KiB yet keeps them the
        // same on every run: seed 1 gives 227761 bytes.
        const size_t size = (seed * 2654435761u) % (600 * 1024);
        const std::string bytes = RandomBytes(size, seed);
        const std::string path = folder.Write("f" + std::to_string(seed), bytes);
        EXPECT_EQ(DigestText(DigestOfFile(path)), OracleMd5OfBytes(bytes)) << size << " bytes";
    }
}

TEST(FileDigest, FilesOfFourGibibytesAndMoreDigestWhole) {
    TempFolder folder;
    const std::string path = folder / "sparse";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Marks just below and above 4 GiB, so a 32-bit count would miss or misplace them.
    const off_t fourGiB = off_t(1) << 32;
    // These five bytes straddle the limit: three before it, two from it on.
    ASSERT_EQ(pwrite(fd, "below", 5, fourGiB - 3), 5);
    ASSERT_EQ(pwrite(fd, "end", 3, fourGiB + 4097), 3);
    close(fd);
    // Computed from the file, as OracleMd5OfBytes would need more than 4 GiB in one string.
    EXPECT_EQ(DigestText(DigestOfFile(path)), Md5sumOfFile(path));
}

} // namespace
