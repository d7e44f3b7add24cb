/*
 * Clock, medians, test bytes and verdict line shared by the benchmarks: callers read Now() before
 * and after a run, collect the seconds of both sides, and hand the two medians to PrintRatio,
 * which sets Ours / Peer against a target.
 */
#include "bench/BenchSupport.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Values must not be empty. It is sorted as the caller's copy; an even count averages the two
// middle ones, so {4, 1, 3, 2} gives 2.5.
double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    const size_t middle = Values.size() / 2;
    return Values.size() % 2 ? Values[middle] : (Values[middle - 1] + Values[middle]) / 2;
}

std::vector<unsigned char> RandomBuffer(size_t Size) {
    std::vector<unsigned char> bytes(Size);
    std::mt19937_64 generator(42);
    // Whole words only: with a Size of 20 the last 4 bytes stay zero.
    for (size_t i = 0; i + 8 <= Size; i += 8) {
        const uint64_t word = generator();
        std::memcpy(&bytes[i], &word, 8);
    }
    return bytes;
}

double PeakMemoryMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB.
    return usage.ru_maxrss / 1024.0;
}

void PrintRatio(const std::string& What, double Ours, double Peer, double Target) {
    const double ratio = Ours / Peer;
    std::printf("%-44s ours %8.3f s  peer %8.3f s  ratio %.3f (target <= %.2f) %s\n", What.c_str(),
                Ours, Peer, ratio, Target, ratio <= Target ? "OK" : "MISSED");
}
