#pragma once

#include "core/ScanResult.h"
#include "core/removal/RemovalObserver.h"
#include "core/removal/RemovalOrder.h"
#include "core/removal/RemovalOutcome.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The outcome of every attempt a pass made, by the copy's name, in the pass's order.
struct PassRecord : RemovalObserver {
    const ScanResult* scan = nullptr;
    std::function<void()> afterFirst; // run once the first attempt is told
    std::vector<std::pair<std::string, RemovalOutcome>> outcomes;
    void Attempted(int64_t, const RemovalOrder::Attempt& Attempt,
                   const RemovalOutcome& Outcome) override {
        outcomes.emplace_back(scan->Names[Attempt.Copy], Outcome);
        if (outcomes.size() == 1 && afterFirst)
            afterFirst();
    }
    void Skipped(int64_t) override {}
};
