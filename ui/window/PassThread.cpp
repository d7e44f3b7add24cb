#include "ui/window/PassThread.h"

PassThread::~PassThread() {
    if (m_thread.joinable())
        m_thread.join();
}

void PassThread::Start(std::function<void()> Pass) {
    // The pass before has told the window it ended; its thread is ending too.
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread(std::move(Pass));
}
