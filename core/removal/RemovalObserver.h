#pragma once

#include "core/removal/RemovalOrder.h"
#include "core/removal/RemovalOutcome.h"

#include <cstdint>

// Told, on the pass's own thread, each attempt of a removal pass as it ends.
class RemovalObserver {
public:
    virtual ~RemovalObserver() = default;
    // Attempt Index of the order was made and ended so.
    virtual void Attempted(int64_t Index, const RemovalOrder::Attempt& Attempt,
                           const RemovalOutcome& Outcome) = 0;
    // Attempt Index was not made: this pass already removed its copy or found it gone.
    virtual void Skipped(int64_t Index) = 0;
};
