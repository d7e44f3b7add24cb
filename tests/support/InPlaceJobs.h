#pragma once

#include "LongJobRunner.h"

// Runs long jobs on the calling thread and counts them.
class InPlaceJobs final : public LongJobRunner {
public:
    int Runs = 0;
    void Run(const std::function<void()>& Job) override {
        ++Runs;
        Job();
    }
};
