#pragma once

#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Starts Body on a thread of its own, kept in Threads; false, nothing started, when the system
// refuses the thread (a limit on processes or threads, or on memory).
template <class Body> bool StartThread(std::vector<std::thread>& Threads, Body&& Run) {
    try {
        Threads.emplace_back(std::forward<Body>(Run));
        return true;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
