/*
 * Gives the untyped refresh task a typed face: the load, age limit and comparison written for T
 * are wrapped into functions over type-erased pointers, and results are cast back on the way out.
 * The casts hold because each loaded value enters through loadShared, which stores it as a const
 * T. Caching, the single running read and the listeners stay in the base.
 */
#pragma once

#include "stores/membership/membership_refresh_task_base.h"
#include "utils/clock.h"

// MembershipRefreshTaskBase for values of T: the value is held as a shared object, so without `same` only the very
// object a read stored counts as unchanged.
template<class T> class MembershipRefreshTask final : public MembershipRefreshTaskBase {
public:
    using TypedLoad = std::function<QCoro::Task<T>()>;
    using TypedMaxAge = std::function<std::chrono::microseconds(const T &)>;
    using TypedSame = std::function<bool(const T &, const T &)>;

    MembershipRefreshTask(std::function<bool()> isCurrent, TypedLoad load, TypedMaxAge maxAge = {},
        TypedSame same = {}, Clock &clock = Clock::system())
        : MembershipRefreshTaskBase(std::move(isCurrent), wrapLoad(std::move(load)), wrapMaxAge(std::move(maxAge)),
            wrapSame(std::move(same)), clock)
    {
    }

    [[nodiscard]] QCoro::Task<T> read(bool force = false, bool afterEvent = false)
    {
        return unwrap(readValue(force, afterEvent));
    }

    // The last stored value, or none.
    [[nodiscard]] std::shared_ptr<const T> value() const { return std::static_pointer_cast<const T>(storedValue()); }

private:
    // The callable is taken by value, so the coroutine frame owns a copy that lasts across the
    // suspension.
    static QCoro::Task<Value> loadShared(TypedLoad load)
    {
        auto loading = load();
        T loaded = co_await std::move(loading);
        co_return std::make_shared<const T>(std::move(loaded));
    }

    // Copies the T out of the shared object, since callers joined on one read share that object
    // with the store.
    static QCoro::Task<T> unwrap(QCoro::Task<Value> reading)
    {
        const Value value = co_await std::move(reading);
        co_return *std::static_pointer_cast<const T>(value);
    }

    static Load wrapLoad(TypedLoad load)
    {
        return [load = std::move(load)]() { return loadShared(load); };
    }

    static MaxAge wrapMaxAge(TypedMaxAge maxAge)
    {
        // Empty must stay empty: the base tests the function to learn that values never age, and a
        // lambda around an empty one would throw when called.
        if (!maxAge)
            return {};
        return [maxAge = std::move(maxAge)](const void *value) { return maxAge(*static_cast<const T *>(value)); };
    }

    static Same wrapSame(TypedSame same)
    {
        if (!same)
            return {};
        return [same = std::move(same)](const void *previous, const void *next) {
            return same(*static_cast<const T *>(previous), *static_cast<const T *>(next));
        };
    }
};
