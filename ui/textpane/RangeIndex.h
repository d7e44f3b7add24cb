#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// Which of several consecutive ranges holds Value, the ranges given by their starts in rising
// order, the first at 0: the block that holds line N.
inline int64_t RangeHolding(const std::vector<int64_t>& Starts, int64_t Value) {
    return (std::upper_bound(Starts.begin(), Starts.end(), Value) - Starts.begin()) - 1;
}
