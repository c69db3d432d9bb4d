/*
 * Keeps the typed side of a provider element: the current value or failure, the factory that
 * produces it, and the spreading of a change to dependents and listeners. A build takes two steps
 * that share the pending slots: runFactory() fills them without touching the current value, then
 * commitBuild() moves them into place. A change made there or through assign() goes to publish(),
 * which first marks dependents stale and then queues the listener calls on the container, so no
 * callback runs during the marking.
 */
#pragma once

#include "providers/provider_element_base.h"

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace detail {

// Values with == are compared so that an equal new value notifies nobody; others always notify.
template<class V> [[nodiscard]] bool sameValue(const V &a, const V &b)
{
    if constexpr (std::equality_comparable<V>)
        return a == b;
    else
        return false;
}

template<class V> using ListenerCallback = std::function<void(const std::optional<V> &previous, const V &next)>;

template<class V> class Listener final : public ListenerBase {
public:
    ListenerCallback<V> callback;
};

template<class V> class ProviderElement final : public ProviderElementBase {
public:
    using Factory = std::function<V(Ref &)>;

    ProviderElement(ProviderContainer &container, std::string name, bool autoDispose, Factory factory)
        : ProviderElementBase(container, std::move(name), autoDispose)
        , m_factory(std::move(factory))
    {
    }

    [[nodiscard]] bool hasValue() const override { return m_value.has_value() && !m_error; }

    // The current value; rethrows the factory's failure.
    [[nodiscard]] const V &value() const
    {
        // A failed rebuild leaves the last good value in m_value, so the error has to be tested
        // first or readers would get the old value instead of the failure.
        if (m_error)
            std::rethrow_exception(m_error);
        if (!m_value)
            throw std::logic_error("provider " + name() + " has no value yet");
        return *m_value;
    }

    // The last value built, even while a rebuild is pending (the "previous" of a reload).
    [[nodiscard]] const std::optional<V> &lastValue() const { return m_value; }

    // Replaces the value from outside a build (a holder's state change, an async result).
    void assign(V next)
    {
        std::optional<V> previous = std::move(m_value);
        const bool hadError = m_error != nullptr;
        m_error = nullptr;
        m_value = std::move(next);
        // Recovery from an error publishes even an equal value: with 5 built, then a failure, then
        // assign(5), dependents last saw the failure and must hear of the 5.
        if (!hadError && previous && sameValue(*previous, *m_value))
            return;
        publish(previous);
    }

protected:
    void runFactory(Ref &ref) override
    {
        try {
            m_pending.emplace(m_factory(ref));
            m_pendingError = nullptr;
        } catch (...) {
            // Leaves just one of the two pending slots set, which is how commitBuild() tells
            // failure from success.
            m_pending.reset();
            m_pendingError = std::current_exception();
        }
    }

    void commitBuild() override
    {
        if (m_pendingError) {
            m_error = std::exchange(m_pendingError, nullptr);
            reportFailure("factory_failed", m_error);
            // Dependents that read the value must rebuild to meet the failure. Listeners are not
            // queued, as there is no next value to pass, and m_value stays for lastValue().
            for (const DependencyEdge &edge : dependents()) {
                if (edge.kind != DependencyEdge::Kind::Listen)
                    markDependentDirty(*edge.dependent);
            }
            return;
        }
        const bool hadError = m_error != nullptr;
        m_error = nullptr;
        m_value.swap(m_pending); // the pending slot holds the previous value until retired
        const std::optional<V> &previous = m_pending;
        if (hadError || !previous || !sameValue(*previous, *m_value))
            publish(previous);
        // Must follow publish(), whose argument refers to this same slot; moving the old value out
        // earlier would hand filters and listeners an emptied one.
        if (m_pending)
            retire(std::make_shared<V>(std::move(*m_pending)));
        m_pending.reset();
    }

    void releaseValue() override
    {
        m_pending.reset();
        m_value.reset();
        m_error = nullptr;
    }

private:
    struct Change {
        // Made in place in its shared block, the two values copied once.
        Change(const std::optional<V> &previousValue, const V &nextValue)
            : previous(previousValue)
            , next(nextValue)
        {
        }

        std::optional<V> previous;
        V next;
    };

    void publish(const std::optional<V> &previous)
    {
        const V &next = *m_value;
        for (const DependencyEdge &edge : dependents()) {
            if (edge.kind == DependencyEdge::Kind::Listen)
                continue;
            // A filter needs two values to compare, so without a previous value the dependent is
            // marked regardless.
            if (edge.kind == DependencyEdge::Kind::Filtered && previous && !passes(edge, *previous, next))
                continue;
            markDependentDirty(*edge.dependent);
        }
        if (listeners().empty())
            return;
        // One copy serves all the queued calls. They run later, when m_value may have changed
        // again, yet each still gets the pair that belongs to this change.
        auto change = std::make_shared<const Change>(previous, next);
        for (const auto &listener : listeners()) {
            enqueue([typed = std::static_pointer_cast<Listener<V>>(listener), change] {
                // Tested when the task runs, not when it is queued, so a listener removed in
                // between is skipped.
                if (typed->active)
                    typed->callback(change->previous, change->next);
            });
        }
    }

    [[nodiscard]] static bool passes(const DependencyEdge &edge, const V &previous, const V &next)
    {
        try {
            return static_cast<const ChangeFilter<V> &>(*edge.filter).changed(previous, next);
        } catch (...) {
            return true; // a selector that throws gets rebuilt so the watcher sees the failure
        }
    }

    Factory m_factory;
    std::optional<V> m_value;
    std::exception_ptr m_error;
    std::optional<V> m_pending;
    std::exception_ptr m_pendingError;
};

} // namespace detail
