/*
 * Carries a stop between threads under one mutex, and keeps it for a pass attached later.
 */
#include "ui/window/RemovalStop.h"

#include "core/removal/RemovalPass.h"

RemovalStop::Attached::Attached(RemovalStop& Stop, RemovalPass& Pass) : m_stop(Stop) {
    const std::lock_guard<std::mutex> lock(Stop.m_mutex);
    Stop.m_pass = &Pass;
    if (Stop.m_requested)
        Pass.RequestStop();
}

RemovalStop::Attached::~Attached() {
    // Request calls the pass under this lock, so no such call is still running afterwards.
    const std::lock_guard<std::mutex> lock(m_stop.m_mutex);
    m_stop.m_pass = nullptr;
}

void RemovalStop::Request() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_requested = true;
    if (m_pass)
        m_pass->RequestStop();
}
