#pragma once

#include <string>
#include <vector>

// Seconds on a monotonic clock.
double Now();
double Median(std::vector<double> Values);
// Deterministic pseudo-random bytes.
std::vector<unsigned char> RandomBuffer(size_t Size);
// Peak resident memory of this process, in MB.
double PeakMemoryMB();
void PrintRatio(const std::string& What, double Ours, double Peer, double Target);
