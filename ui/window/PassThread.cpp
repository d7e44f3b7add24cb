#include "ui/window/PassThread.h"

PassThread::~PassThread() {
    if (m_thread)
        m_thread->wait();
}

void PassThread::Start(std::function<void()> Pass) {
    // The pass before has told the window it ended; its thread is ending too.
    if (m_thread)
        m_thread->wait();
    m_thread.reset(QThread::create(std::move(Pass)));
    m_thread->start();
}
