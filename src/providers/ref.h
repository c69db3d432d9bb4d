#pragma once

#include "providers/keep_alive_link.h"
#include "providers/listen_support.h"
#include "providers/provider_base.h"
#include "providers/selection.h"

#include <functional>
#include <memory>
#include <type_traits>

namespace detail {
struct RefAccess;

template<class T> struct IsSelection : std::false_type {
};
template<class S, class Fn> struct IsSelection<Selection<S, Fn>> : std::true_type {
};
} // namespace detail

template<class T>
concept ProviderListenTarget = ProviderListenable<T> || detail::IsSelection<T>::value;

// A factory's handle on the container, tied to one build of one value. Copyable: a holder may keep it
// and use it later. Once that build is over (the value was invalidated, rebuilt or disposed) the Ref
// is no longer mounted and every call but mounted() throws std::logic_error; code that resumes after
// a co_await checks mounted() first.
class Ref final {
public:
    // The current value, without depending on it.
    template<ProviderListenable S> [[nodiscard]] typename S::Value read(const S &source) const
    {
        auto self = element();
        detail::Batch batch(self->container());
        auto *target = detail::SourceAccess::lookup(source, self->container(), true);
        target->ensureFresh();
        return target->value();
    }

    template<ProviderListenable S, class Fn> [[nodiscard]] auto read(const Selection<S, Fn> &selection) const
    {
        return selection.apply(read(selection.source()));
    }

    // The current value; this build's value is rebuilt when it changes or is invalidated.
    template<ProviderListenable S> typename S::Value watch(const S &source) const
    {
        auto self = element();
        detail::Batch batch(self->container());
        auto *target = detail::SourceAccess::lookup(source, self->container(), true);
        target->addDependent(*self, detail::DependencyEdge::Kind::Watch);
        return target->value();
    }

    // The selected value; rebuilt only when that value changes.
    template<ProviderListenable S, class Fn> auto watch(const Selection<S, Fn> &selection) const
    {
        using Filter = detail::SelectFilter<typename S::Value, Fn>;
        auto self = element();
        detail::Batch batch(self->container());
        auto *target = detail::SourceAccess::lookup(selection.source(), self->container(), true);
        target->addDependent(
            *self, detail::DependencyEdge::Kind::Filtered, std::make_shared<const Filter>(selection.selector()));
        return selection.apply(target->value());
    }

    // Calls back on every change (prev, next) until this build ends; keeps the target alive meanwhile.
    template<ProviderListenTarget Target, class F>
    void listen(const Target &target, F &&callback, bool fireImmediately = false) const
    {
        auto self = element();
        detail::Batch batch(self->container());
        auto registration
            = detail::listenTo(self->container(), target, std::forward<F>(callback), fireImmediately, nullptr);
        registration.element->addDependent(*self, detail::DependencyEdge::Kind::Listen);
        self->own(registration.subscription());
    }

    // A holder provider's invalidation recreates the holder.
    template<ProviderListenable S> void invalidate(const S &source) const
    {
        if constexpr (requires { source.notifier(); }) {
            invalidate(source.notifier());
        } else {
            auto self = element();
            detail::Batch batch(self->container());
            if (auto *target = detail::SourceAccess::lookup(source, self->container(), false))
                target->invalidate();
        }
    }

    template<ProviderFamilyLike F> void invalidate(const F &family) const
    {
        auto self = element();
        detail::Batch batch(self->container());
        detail::invalidateFamily(self->container(), family.familyKey());
    }

    // Invalidates and reads the new value at once.
    template<ProviderListenable S> typename S::Value refresh(const S &source) const
    {
        auto self = element();
        detail::Batch batch(self->container());
        invalidate(source);
        return read(source);
    }

    // Awaits the current build of an asynchronous value and depends on it: this build is rebuilt when
    // the source starts a new build, not when the awaited result arrives.
    template<ProviderListenable S> auto future(const S &source) const;

    void onDispose(std::function<void()> callback) const;
    [[nodiscard]] KeepAliveLink keepAlive() const;
    void invalidateSelf() const;
    [[nodiscard]] bool mounted() const;
    [[nodiscard]] ProviderContainer &container() const;

private:
    friend class ProviderContainer;
    friend struct detail::RefAccess;

    Ref(std::weak_ptr<detail::ProviderElementBase> element, quint64 build);

    [[nodiscard]] std::shared_ptr<detail::ProviderElementBase> element() const;

    std::weak_ptr<detail::ProviderElementBase> m_element;
    quint64 m_build = 0;
};

namespace detail {

struct RefAccess {
    [[nodiscard]] static std::shared_ptr<ProviderElementBase> mountedElement(const Ref &ref)
    {
        auto element = ref.m_element.lock();
        return element && element->isMounted(ref.m_build) ? element : nullptr;
    }
    [[nodiscard]] static std::shared_ptr<ProviderElementBase> updatableElement(const Ref &ref)
    {
        auto element = ref.m_element.lock();
        return element && element->acceptsUpdates(ref.m_build) ? element : nullptr;
    }
};

// The value the element held before the build now running (a reload's "previous").
template<class V> [[nodiscard]] std::optional<V> previousValue(const Ref &ref)
{
    if (auto element = RefAccess::mountedElement(ref))
        return static_cast<ProviderElement<V> &>(*element).lastValue();
    return std::nullopt;
}

// Replaces the value of the element `ref` builds, unless that build is over. Used by holder
// providers (state changes) and async providers (results); V must be the element's value type.
template<class V> void setSelf(const Ref &ref, V value)
{
    auto element = RefAccess::updatableElement(ref);
    if (!element)
        return;
    Batch batch(element->container());
    static_cast<ProviderElement<V> &>(*element).assign(std::move(value));
}

} // namespace detail

#include "providers/async_build.h"
