// Every lane kind this processor runs, over many equal buffers, against OpenSSL's single-stream
// MD5 over the same bytes.

#include "digest/Md5Lanes.h"

#include "bench/BenchSupport.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kBuffers = 64;
// A multiple of kFeedBytes: each buffer goes in as 16 feeds of 256 KiB.
constexpr size_t kBufferBytes = 4u << 20;
// About what one read hands the scan for each file.
constexpr size_t kFeedBytes = 256u << 10;
// Odd, so that the median is a measured time.
constexpr int kRuns = 7;

// Keeps the lanes busy from a queue of buffers: a lane that has used up its bytes gets the next
// piece of its buffer, or gives its digest and starts the next buffer. Digests are stored by
// buffer, not by order of finishing, so that they compare with OpenSSL's one by one.
std::vector<Md5Digest> DigestOnLanes(LaneKind Kind, const unsigned char* Bytes) {
    Md5Lanes lanes(Kind);
    std::vector<Md5Digest> digests(kBuffers);
    // The buffer each lane works on, -1 for an idle lane; fed holds how many of its bytes were
    // handed over.
    std::vector<int> buffer(lanes.Count(), -1);
    std::vector<size_t> fed(lanes.Count(), 0);
    int next = 0, finished = 0;
    while (finished < kBuffers) {
        for (int lane = 0; lane < lanes.Count(); ++lane) {
            // A lane that still has bytes to work through is left alone until a later Run.
            if (!lanes.Hungry(lane))
                continue;
            // Both conditions matter: a hungry lane may only be waiting for its next piece. The
            // digest is taken once all 4 MiB were fed and consumed.
            if (buffer[lane] >= 0 && fed[lane] == kBufferBytes) {
                digests[buffer[lane]] = lanes.Finish(lane);
                buffer[lane] = -1;
                ++finished;
            }
            if (buffer[lane] < 0) {
                // No buffer is left for this lane, but others may still be working, which is why
                // the outer loop counts finished buffers and not started ones.
                if (next == kBuffers)
                    continue;
                buffer[lane] = next++;
                fed[lane] = 0;
                lanes.Start(lane);
            }
            const size_t size = std::min(kFeedBytes, kBufferBytes - fed[lane]);
            // Buffers lie one after the other in Bytes: the second piece of buffer 3 starts at 12
            // MiB + 256 KiB.
            lanes.Feed(lane, Bytes + buffer[lane] * kBufferBytes + fed[lane], size);
            fed[lane] += size;
        }
        // Run comes after every hungry lane was served, so that the lanes advance together instead
        // of one at a time.
        lanes.Run();
    }
    return digests;
}

std::vector<Md5Digest> DigestWithOpenSSL(const unsigned char* Bytes) {
    std::vector<Md5Digest> digests(kBuffers);
    // The digest length is not asked for: MD5 always gives 16 bytes.
    for (int i = 0; i < kBuffers; ++i)
        EVP_Digest(Bytes + i * kBufferBytes, kBufferBytes, digests[i].Bytes.data(), nullptr,
                   EVP_md5(), nullptr);
    return digests;
}

bool SameDigests(const std::vector<Md5Digest>& A, const std::vector<Md5Digest>& B) {
    for (int i = 0; i < kBuffers; ++i)
        if (A[i] != B[i])
            return false;
    return true;
}

// Kind must be one this processor supports; main() checks before calling. Each run times both
// sides back to back, so that a slow spell of the machine touches both.
void CompareKind(LaneKind Kind, double Target, const std::vector<unsigned char>& Bytes) {
    std::vector<double> ours, openssl;
    for (int run = 0; run < kRuns; ++run) {
        double start = Now();
        const std::vector<Md5Digest> ourDigests = DigestOnLanes(Kind, Bytes.data());
        ours.push_back(Now() - start);
        start = Now();
        const std::vector<Md5Digest> peerDigests = DigestWithOpenSSL(Bytes.data());
        openssl.push_back(Now() - start);
        // Checked in each run and outside both times; a mismatch ends the program before a ratio
        // is printed.
        if (!SameDigests(ourDigests, peerDigests)) {
            std::fprintf(stderr, "%s: digests differ from OpenSSL\n", LaneKindName(Kind));
            std::exit(1);
        }
    }
    char what[64];
    std::snprintf(what, sizeof(what), "MD5 lanes, %s x %d / OpenSSL", LaneKindName(Kind),
                  Md5Lanes(Kind).Count());
    PrintRatio(what, Median(ours), Median(openssl), Target);
}

} // namespace

int main() {
    const std::vector<unsigned char> bytes = RandomBuffer(kBuffers * kBufferBytes);
    std::printf("%d buffers of %zu MiB fed %zu KiB at a time; medians of %d alternating runs\n",
                kBuffers, kBufferBytes >> 20, kFeedBytes >> 10, kRuns);
    // Targets are lane time over OpenSSL time: 1 / 6.0 asks the lanes to digest the same bytes in
    // a sixth of the time.
    const struct {
        LaneKind kind;
        double target;
    } kinds[] = {{LaneKind::Avx512, 1 / 6.0}, {LaneKind::Avx2, 1 / 3.0}, {LaneKind::Portable, 1.0}};
    for (const auto& k : kinds)
        if (LaneKindSupported(k.kind))
            CompareKind(k.kind, k.target, bytes);
    return 0;
}
