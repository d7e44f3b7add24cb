#include "HelperThread.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

TEST(HelperThread, EventsAreHandledWhileAJobRuns) {
    HelperThread helper;
    std::atomic<bool> timerFired{false};
    QTimer::singleShot(10, [&] { timerFired = true; });
    bool sawTimer = false;
    // The job ends as soon as the UI thread has handled the timer; it gives up after 20 s.
    helper.Run([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!timerFired && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawTimer = timerFired;
    });
    EXPECT_TRUE(sawTimer);
}

TEST(HelperThread, JobExceptionIsRethrownOnTheCallingThread) {
    HelperThread helper;
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id worker;
    try {
        helper.Run([&] {
            worker = std::this_thread::get_id();
            throw std::runtime_error("lecture impossible");
        });
        ADD_FAILURE() << "nothing was rethrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "lecture impossible");
    }
    EXPECT_NE(worker, caller);
    // The thread lives on for the next job.
    int result = 0;
    helper.Run([&] { result = 42; });
    EXPECT_EQ(result, 42);
}

} // namespace
