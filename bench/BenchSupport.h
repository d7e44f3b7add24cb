#pragma once

#include <string>
#include <vector>

// Seconds on a monotonic clock.
double Now();
double Median(std::vector<double> Values);
// Runs a shell command, returns its wall time in seconds; exits the benchmark if it fails.
double TimeCommand(const std::string& Command);
// Peak resident memory of this process, in MB.
double PeakMemoryMB();
void PrintRatio(const std::string& What, double Ours, double Peer, double Target);
