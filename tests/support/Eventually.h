#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Polls Condition every millisecond for up to ten seconds; true once it holds.
inline bool Eventually(const std::function<bool()>& Condition) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
