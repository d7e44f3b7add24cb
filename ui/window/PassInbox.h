#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// What a pass's thread reports, handed to the window's thread in order: the pass posts events,
// and the window takes all those posted so far in one queued call, however fast they come. A
// queued call per event, as a queued signal makes, lets a removal's events crowd the window's
// queue ahead of the user's input.
template <class Event> class PassInbox {
public:
    using Handler = std::function<void(Event&)>;

    // Handle runs on Receiver's thread, once per event; calls still queued when Receiver goes
    // are dropped with it.
    PassInbox(QObject& Receiver, Handler Handle)
        : m_receiver(Receiver), m_handle(std::move(Handle)) {}

    // Any thread.
    void Post(Event Posted) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(Posted));
        if (m_deliveryQueued)
            return;
        m_deliveryQueued = true;
        QMetaObject::invokeMethod(
            &m_receiver, [this] { Deliver(); }, Qt::QueuedConnection);
    }

private:
    void Deliver() {
        std::vector<Event> events;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            events.swap(m_events);
            m_deliveryQueued = false;
        }
        for (Event& event : events)
            m_handle(event);
    }

    QObject& m_receiver;
    Handler m_handle;
    std::mutex m_mutex;
    std::vector<Event> m_events;
    bool m_deliveryQueued = false;
};
