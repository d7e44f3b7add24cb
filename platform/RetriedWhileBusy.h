#pragma once

#include "platform/SystemError.h"

#include <cerrno>
#include <chrono>
#include <thread>

// An SMB server refuses to rename or remove a file that is open, and a FUSE client sends a
// file's close to its server after close() has returned: a file just closed may still be open
// there for a few milliseconds. Call is tried again while it fails with EBUSY, for half a second
// at most.
template <class Call> SystemError RetriedWhileBusy(Call&& TryOnce) {
    SystemError error = TryOnce();
    for (std::chrono::milliseconds wait{2}; error.Errno == EBUSY && wait.count() <= 256;
         wait *= 2) {
        std::this_thread::sleep_for(wait);
        error = TryOnce();
    }
    return error;
}
