#pragma once

#include "stores/offline/offline_status_source.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

// Runs a pull-to-refresh (or reload) action of a primary page so that the page cache's reads inside it go to
// the network, and gives back the action's result. Without a source (or with the cache off) it simply runs
// the action.
template<typename T, typename Action>
QCoro::Task<T> refreshPrimaryPage(std::shared_ptr<OfflineStatusSource> source, Action action)
{
    if (!source)
        co_return co_await action();
    if constexpr (std::is_void_v<T>) {
        co_await source->withFreshReads([&action]() -> QCoro::Task<void> { co_await action(); });
    } else {
        std::optional<T> result;
        co_await source->withFreshReads(
            [&action, &result]() -> QCoro::Task<void> { result.emplace(co_await action()); });
        co_return std::move(*result);
    }
}
