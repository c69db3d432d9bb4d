#pragma once

#include "async/serial_queue.h"

#include <QHash>
#include <QScopeGuard>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <type_traits>

// One serial queue per key, held only while it has jobs queued or running: a job starts after every earlier job
// of its key settled, whatever their outcome; jobs of different keys run independently. The caller sees its own
// job's result or failure. For the stores whose keys must not interleave (one journal record per key).
class KeyedSerialQueues final {
public:
    template<typename T> QCoro::Task<T> run(QString key, std::function<QCoro::Task<T>()> job)
    {
        std::shared_ptr<SerialQueue> queue = m_queues.value(key);
        if (!queue) {
            queue = std::make_shared<SerialQueue>();
            m_queues.insert(key, queue);
        }
        return runQueued<T>(this, std::move(key), std::move(queue), std::move(job));
    }

    // Keys with jobs queued or running.
    [[nodiscard]] int busyKeyCount() const { return int(m_queues.size()); }

private:
    template<typename T>
    static QCoro::Task<T> runQueued(
        KeyedSerialQueues *self, QString key, std::shared_ptr<SerialQueue> queue, std::function<QCoro::Task<T>()> job)
    {
        auto turn = queue->enqueue<T>(std::move(job));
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
