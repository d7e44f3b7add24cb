#pragma once

#include <mutex>

class RemovalPass;

// The window's way to stop the removal pass its thread runs: a stop asked before the pass
// exists, or while it runs, reaches it; one asked after it ended does nothing.
class RemovalStop {
public:
    // On the pass's thread, for the pass's run: while it lives, a stop reaches Pass.
    class Attached {
    public:
        Attached(RemovalStop& Stop, RemovalPass& Pass);
        ~Attached();
        Attached(const Attached&) = delete;
        Attached& operator=(const Attached&) = delete;

    private:
        RemovalStop& m_stop;
    };

    // Any thread.
    void Request();

private:
    std::mutex m_mutex;
    RemovalPass* m_pass = nullptr;
    bool m_requested = false;
};
