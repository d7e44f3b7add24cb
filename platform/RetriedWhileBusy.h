#pragma once

#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <thread>

// An SMB server refuses to rename or remove a file that is open, and a FUSE client sends a
// file's close to its server after close() has returned: a file just closed may still be open
// there, or its removal still pending, for a few milliseconds. Call is tried again while it fails
// with one of Errors, for half a second at most.
template <class Call> SystemError RetriedWhile(std::initializer_list<int> Errors, Call&& TryOnce) {
    SystemError error = TryOnce();
    const auto again = [&] {
        return std::find(Errors.begin(), Errors.end(), error.Errno) != Errors.end();
    };
    for (std::chrono::milliseconds wait{2}; again() && wait.count() <= 256; wait *= 2) {
        std::this_thread::sleep_for(wait);
        error = TryOnce();
    }
    return error;
}

template <class Call> SystemError RetriedWhileBusy(Call&& TryOnce) {
    return RetriedWhile({EBUSY}, std::forward<Call>(TryOnce));
}
