#pragma once

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace detail {
struct BroadcastSlotBase {
    virtual ~BroadcastSlotBase() = default;
    bool active = true;
};
} // namespace detail

// Ends one Broadcast subscription. A handle, like QMetaObject::Connection: dropping it keeps the
// subscription, which also ends with its context object.
class BroadcastConnection final {
public:
    BroadcastConnection() = default;
    explicit BroadcastConnection(std::weak_ptr<detail::BroadcastSlotBase> slot)
        : m_slot(std::move(slot))
    {
    }

    void disconnect()
    {
        if (auto slot = std::exchange(m_slot, {}).lock())
            slot->active = false;
    }
    [[nodiscard]] bool isConnected() const
    {
        const auto slot = m_slot.lock();
        return slot && slot->active;
    }

private:
    std::weak_ptr<detail::BroadcastSlotBase> m_slot;
};

// A typed event stream copying each value to every subscriber, in subscription order. A subscriber
// may unsubscribe (itself or others) or subscribe during emit(): the emit reaches the subscribers of
// when it began that are still subscribed.
template<class T> class Broadcast final {
public:
    using Handler = std::function<void(const T &)>;

    Broadcast() = default;
    Broadcast(const Broadcast &) = delete;
    Broadcast &operator=(const Broadcast &) = delete;

    // The handler runs until the connection is disconnected, `context` is destroyed or the stream is closed.
    BroadcastConnection subscribe(QObject *context, Handler handler)
    {
        Q_ASSERT(context);
        if (m_closed)
            return {};
        auto slot = std::make_shared<Slot>();
        slot->context = context;
        slot->handler = std::move(handler);
        std::erase_if(m_slots, [](const auto &existing) { return !existing->alive(); });
        m_slots.push_back(slot);
        return BroadcastConnection(slot);
    }

    void emit(const T &value)
    {
        if (m_closed)
            return;
        const std::vector<std::shared_ptr<Slot>> snapshot = m_slots;
        for (const auto &slot : snapshot) {
            if (slot->alive())
                slot->handler(value);
        }
        std::erase_if(m_slots, [](const auto &existing) { return !existing->alive(); });
    }

    // Ends every subscription; later emits reach no one and later subscriptions are inactive.
    void close()
    {
        m_closed = true;
        for (const auto &slot : m_slots)
            slot->active = false;
        m_slots.clear();
    }
    [[nodiscard]] bool isClosed() const { return m_closed; }

    [[nodiscard]] int subscriberCount() const
    {
        return static_cast<int>(
            std::count_if(m_slots.begin(), m_slots.end(), [](const auto &slot) { return slot->alive(); }));
    }

private:
    struct Slot final : detail::BroadcastSlotBase {
        [[nodiscard]] bool alive() const { return active && !context.isNull(); }
        QPointer<QObject> context;
        Handler handler;
    };

    std::vector<std::shared_ptr<Slot>> m_slots;
    bool m_closed = false;
};
