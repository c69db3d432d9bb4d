#pragma once

#include "providers/state_holder.h"

#include <utility>

// A session-scoped value that one owner writes and many read: the guard snapshot, the sync-ready flag and the
// ended peers. Setting an equal value signals nothing.
template<class T> class C2cGuardStateValue final : public StateHolder<T> {
public:
    explicit C2cGuardStateValue(T initial = T {})
        : StateHolder<T>(std::move(initial))
    {
    }

    void set(T value) { this->setState(std::move(value)); }
};
