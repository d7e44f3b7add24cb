#pragma once

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <iterator>
#include <memory>

// While it lives, SIGTERM, SIGINT and SIGHUP end the program from Qt's event loop instead of
// wherever they land: BeforeEnd runs there first (nothing but a write is safe in a signal
// handler), then the program ends as the signal would have ended it. A signal ignored when this
// starts stays ignored. One at a time.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void()> BeforeEnd);
    // The signals act as before again; one caught and not yet handled ends the program now.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

    // Ends the program if a signal was caught.
    void EndIfCaught();

    std::function<void()> m_beforeEnd;
    std::unique_ptr<QSocketNotifier> m_caught;
    struct sigaction m_previous[std::size(kSignals)] = {};
    bool m_replaced[std::size(kSignals)] = {};
};
