#pragma once

#include <functional>

// Runs a job that may take longer than the window may go without handling its events. The
// window's side implements it (a helper thread while the event loop goes on); tests may run the
// job in place.
class LongJobRunner {
public:
    virtual ~LongJobRunner() = default;
    // Returns when Job has ended, rethrowing on the calling thread whatever Job threw.
    virtual void Run(const std::function<void()>& Job) = 0;
};
