#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

class ScanCounters;
class ScanWork;

// What the listing thread hands over to the workers and to the thread that takes the results:
// the plain files' names in listing order, then the listing's end or its failure. Names go over
// a batch at a time, or at once while a thread waits for one. The listing thread's own.
class ListingHandOver {
public:
    ListingHandOver(ScanWork& Work, ScanCounters& Counters);

    void Listed(const std::string& Name);
    // Failure: why the listing ended before the end of the folder, raised once every entry
    // listed has been taken; null when it listed the whole folder.
    void Ended(std::exception_ptr Failure);
    // The listing stops at its next name.
    bool Stopping() const;

private:
    // The names listed so far go where the others take them.
    void Flush();

    ScanWork& m_work;
    ScanCounters& m_counters;
    // Names listed, not handed over yet; the strings are kept for the next batch.
    std::vector<std::string> m_batch;
    size_t m_batchSize = 0;
};
