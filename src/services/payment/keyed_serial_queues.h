#pragma once

#include "async/serial_queue.h"

#include <QHash>
#include <QScopeGuard>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <type_traits>

// Per storage key, the queue of that key's operations, held only while some are queued or running. Operations
// on one key run one at a time in call order; a failure reaches its own caller only and never blocks the next;
// different keys never wait for each other. The journals keep one for the whole process.
class KeyedSerialQueues final {
public:
    template<typename T> [[nodiscard]] QCoro::Task<T> run(QString key, std::function<QCoro::Task<T>()> action)
    {
        std::shared_ptr<SerialQueue> queue = m_queues.value(key);
        if (!queue) {
            queue = std::make_shared<SerialQueue>();
            m_queues.insert(key, queue);
        }
        return runInTurn<T>(this, std::move(key), std::move(queue), std::move(action));
    }

    // Keys with operations still queued or running.
    [[nodiscard]] int busyKeyCount() const { return int(m_queues.size()); }

private:
    template<typename T>
    static QCoro::Task<T> runInTurn(
        KeyedSerialQueues *self, QString key, std::shared_ptr<SerialQueue> queue, std::function<QCoro::Task<T>()> action)
    {
        auto turn = queue->enqueue<T>(std::move(action));
        const auto forget = qScopeGuard([self, &key, &queue] {
            if (self->m_queues.value(key) == queue && queue->pending() == 0)
                self->m_queues.remove(key);
        });
        if constexpr (std::is_void_v<T>)
            co_await std::move(turn);
        else
            co_return co_await std::move(turn);
    }

    QHash<QString, std::shared_ptr<SerialQueue>> m_queues;
};
