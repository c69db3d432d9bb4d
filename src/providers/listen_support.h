#pragma once

#include "providers/provider_base.h"
#include "providers/provider_subscription.h"
#include "providers/selection.h"

#include <QObject>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace detail {

// Listeners take (const std::optional<V> &previous, const V &next) or just (const V &next).
template<class V, class F> [[nodiscard]] ListenerCallback<V> adaptCallback(F &&callback)
{
    using Fn = std::decay_t<F>;
    if constexpr (std::is_invocable_v<Fn &, const std::optional<V> &, const V &>) {
        return ListenerCallback<V>(std::forward<F>(callback));
    } else {
        static_assert(std::is_invocable_v<Fn &, const V &>,
            "a listener takes (const std::optional<V> &previous, const V &next) or (const V &next)");
        return [fn = Fn(std::forward<F>(callback))](const std::optional<V> &, const V &next) mutable { fn(next); };
    }
}

// How a listen target (a source or a selection of one) reaches its element and what it reports.
template<class Target> struct ListenTarget {
    using Shown = typename Target::Value;
    static const Target &source(const Target &target) { return target; }
    static ListenerCallback<Shown> wrap(const Target &, ListenerCallback<Shown> callback, const Shown *)
    {
        return callback;
    }
};

template<class S, class Fn> struct ListenTarget<Selection<S, Fn>> {
    using Shown = typename Selection<S, Fn>::Selected;
    using Value = typename S::Value;
    static const S &source(const Selection<S, Fn> &target) { return target.source(); }
    static ListenerCallback<Value> wrap(
        const Selection<S, Fn> &target, ListenerCallback<Shown> callback, const Value *current)
    {
        std::optional<Shown> last;
        if (current)
            last = target.apply(*current);
        return [fn = target.selector(), callback = std::move(callback), last = std::move(last)](
                   const std::optional<Value> &, const Value &next) mutable {
            Shown selected = std::invoke(fn, next);
            if (last && sameValue(*last, selected))
                return;
            std::optional<Shown> previous = std::exchange(last, std::move(selected));
            callback(previous, *last);
        };
    }
};

struct ListenRegistration {
    ProviderElementBase *element = nullptr;
    std::shared_ptr<ListenerBase> listener;

    [[nodiscard]] ProviderSubscription subscription() const
    {
        return ProviderSubscription(element->weak_from_this(), listener);
    }
};

// Builds the target's value, registers the listener (bound to `context` when given: it ends when the
// context is destroyed), and calls it at once with the current value when asked to.
// The registration itself depends on the target's type only, not on the callback's: it is compiled once per
// target type, each call site adding just the callback's wrapping.
template<class Target>
ListenRegistration listenWith(ProviderContainer &container, const Target &target,
    ListenerCallback<typename ListenTarget<Target>::Shown> shownCallback, bool fireImmediately, QObject *context)
{
    using Traits = ListenTarget<Target>;
    using Value = typename std::remove_cvref_t<decltype(Traits::source(target))>::Value;

    Batch batch(container);
    auto *element = SourceAccess::lookup(Traits::source(target), container, true);
    element->ensureFresh();
    // A selection remembers the value last reported; when firing at once it starts empty and reports now.
    const Value *current = element->hasValue() && !fireImmediately ? &element->value() : nullptr;
    auto listener = std::make_shared<Listener<Value>>();
    listener->callback = Traits::wrap(target, std::move(shownCallback), current);
    if (context) {
        listener->contextConnection = QObject::connect(context, &QObject::destroyed,
            [weakElement = element->weak_from_this(), weakListener = std::weak_ptr<ListenerBase>(listener)] {
                ProviderSubscription(weakElement, weakListener).close();
            });
    }
    element->addListener(listener);
    if (fireImmediately && element->hasValue()) {
        const Value now = element->value(); // a copy: the callback may replace the value
        listener->callback(std::nullopt, now);
    }
    return { element, listener };
}

template<class Target, class F>
ListenRegistration listenTo(
    ProviderContainer &container, const Target &target, F &&callback, bool fireImmediately, QObject *context)
{
    using Shown = typename ListenTarget<Target>::Shown;
    return listenWith(container, target, adaptCallback<Shown>(std::forward<F>(callback)), fireImmediately, context);
}

} // namespace detail
