#pragma once

#include "providers/ref.h"
#include "stores/membership/current_user_membership_store.h"

// The body of an async provider over one keyed resource of the membership store: registers the resource (the
// first registration wins), re-runs the provider when another reader stores a newer valid value, reads it (from
// memory while fresh) and, when the read fails, serves the older value if there is one.
template<class T>
QCoro::Task<T> readMembershipResource(Ref ref, std::shared_ptr<CurrentUserMembershipStore> store, QString key,
    typename MembershipRefreshTask<T>::TypedLoad load, typename MembershipRefreshTask<T>::TypedMaxAge maxAge = {})
{
    const std::shared_ptr<MembershipRefreshTask<T>> task
        = store->template resource<T>(key, std::move(load), std::move(maxAge));

    // Set while this evaluation's own read runs, so the notification that read causes does not re-run it.
    auto reading = std::make_shared<bool>(true);
    const std::weak_ptr<MembershipRefreshTask<T>> weakTask = task;
    const quint64 listener = task->addListener([ref, reading, weakTask] {
        const auto watched = weakTask.lock();
        if (!*reading && watched && watched->valid() && ref.mounted())
            ref.invalidateSelf();
    });
    ref.onDispose([weakTask, listener] {
        if (const auto watched = weakTask.lock())
            watched->removeListener(listener);
    });

    auto read = task->read();
    std::exception_ptr failure;
    try {
        T value = co_await std::move(read);
        *reading = false;
        co_return value;
    } catch (...) {
        failure = std::current_exception();
    }
    *reading = false;
    if (const auto older = task->value())
        co_return *older;
    std::rethrow_exception(failure);
}
