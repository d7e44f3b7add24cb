#include "ui/window/TerminationSignals.h"

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// The handler's way into the event loop: one byte per signal, the signal's number.
int s_pipe[2] = {-1, -1};

void WriteSignal(int Signal) {
    const int saved = errno;
    const auto number = static_cast<unsigned char>(Signal);
    // A full pipe already holds a signal to end with.
    [[maybe_unused]] const ssize_t written = write(s_pipe[1], &number, 1);
    errno = saved;
}

[[noreturn]] void EndAs(int Signal) {
    signal(Signal, SIG_DFL);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, Signal);
    pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
    raise(Signal);
    _exit(128 + Signal);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> BeforeEnd)
    : m_beforeEnd(std::move(BeforeEnd)) {
    // Without the pipe the signals act as they always did.
    if (pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_caught = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_caught.get(), &QSocketNotifier::activated, [this] { EndIfCaught(); });
    struct sigaction action = {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // the pass's threads go on with their calls until the end
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (sigaction(kSignals[i], nullptr, &m_previous[i]) != 0 ||
            m_previous[i].sa_handler == SIG_IGN)
            continue;
        m_replaced[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

TerminationSignals::~TerminationSignals() {
    if (!m_caught)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        if (m_replaced[i])
            sigaction(kSignals[i], &m_previous[i], nullptr);
    EndIfCaught();
    m_caught.reset();
    close(s_pipe[0]);
    close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void TerminationSignals::EndIfCaught() {
    unsigned char number = 0;
    if (read(s_pipe[0], &number, 1) != 1)
        return;
    m_beforeEnd();
    EndAs(number);
}
