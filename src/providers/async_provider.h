#pragma once

#include "providers/async_build.h"
#include "providers/provider.h"
#include "providers/provider_family.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace detail {

// Parameters of a non-generic callable, to reject coroutine factories taking references.
template<class F> struct CallableParameters {
    static constexpr bool kAnyReference = false; // unknown (generic lambda): not checked
};
template<class R, class... A> struct CallableParameters<R (*)(A...)> {
    static constexpr bool kAnyReference = (std::is_reference_v<A> || ...);
};
template<class C, class R, class... A>
struct CallableParameters<R (C::*)(A...) const> : CallableParameters<R (*)(A...)> {
};
template<class C, class R, class... A> struct CallableParameters<R (C::*)(A...)> : CallableParameters<R (*)(A...)> {
};
template<class F>
requires requires
{
    &F::operator();
}
struct CallableParameters<F> : CallableParameters<decltype(&F::operator())> { };

template<class F> constexpr bool kCoroutineByValue = !CallableParameters<std::decay_t<F>>::kAnyReference;

} // namespace detail

// A provider whose factory is a coroutine; its value is AsyncValue<T> (loading, then data or error;
// a rebuild shows loading with the previous value and drops the older build's result).
// `ref.future(p)` / `container.future(p)` await the current build.
//
//     const AsyncProvider<QList<Category>> categoriesProvider(
//         "categoriesProvider", [](Ref ref) -> QCoro::Task<QList<Category>> { co_return ...; });
//
// The factory takes Ref by value: a coroutine's reference parameters dangle after its first co_await.
template<class T> class AsyncProvider final : public Provider<AsyncValue<T>> {
public:
    using AsyncFactory = std::function<QCoro::Task<T>(Ref)>;

    template<class F>
    constexpr AsyncProvider(ProviderName name, F &&factory, ProviderLifetime lifetime = ProviderLifetime::KeepAlive)
        : Provider<AsyncValue<T>>(name, wrap(std::forward<F>(factory)), lifetime)
    {
    }

    template<class F> [[nodiscard]] static constexpr AsyncProvider autoDispose(ProviderName name, F &&factory)
    {
        return AsyncProvider(name, std::forward<F>(factory), ProviderLifetime::AutoDispose);
    }

    template<class F> [[nodiscard]] ProviderOverride overrideWith(F &&factory) const
    {
        return Provider<AsyncValue<T>>::overrideWith(wrapOwned(std::forward<F>(factory)));
    }

    // The value is data at once.
    [[nodiscard]] ProviderOverride overrideWithValue(T value) const
    {
        return Provider<AsyncValue<T>>::overrideWith(
            [value = std::move(value)](Ref &) { return AsyncValue<T>::data(value); });
    }

private:
    template<class F> static constexpr auto wrap(F &&factory)
    {
        static_assert(detail::kCoroutineByValue<F>,
            "an async factory takes Ref by value (a coroutine's reference "
            "parameters dangle after its first co_await)");
        if constexpr (detail::kStatelessFactory<std::decay_t<F>>)
            return detail::FactoryCall<AsyncValue<T>> { &buildStateless<std::decay_t<F>> };
        else
            return wrapOwned(std::forward<F>(factory));
    }

    template<class F> static typename Provider<AsyncValue<T>>::Factory wrapOwned(F &&factory)
    {
        static_assert(detail::kCoroutineByValue<F>, "an async factory takes Ref by value");
        auto shared = std::make_shared<const AsyncFactory>(std::forward<F>(factory));
        return [shared](Ref &ref) { return detail::startAsyncBuild<T>(ref, shared, [&] { return (*shared)(ref); }); };
    }

    // The coroutine of a factory that captures nothing reads no state of its closure, which lives for good.
    template<class F> static AsyncValue<T> buildStateless(const void *, Ref &ref)
    {
        static constexpr F factory {};
        return detail::startAsyncBuild<T>(ref, nullptr, [&] { return factory(ref); });
    }
};

// A family of async providers; the factory takes Ref and the argument by value.
template<class T, class Arg> class AsyncProviderFamily final : public ProviderFamily<AsyncValue<T>, Arg> {
public:
    using AsyncFactory = std::function<QCoro::Task<T>(Ref, Arg)>;

    template<class F>
    constexpr AsyncProviderFamily(
        ProviderName name, F &&factory, ProviderLifetime lifetime = ProviderLifetime::KeepAlive)
        : ProviderFamily<AsyncValue<T>, Arg>(name, wrap(std::forward<F>(factory)), lifetime)
    {
    }

    template<class F> [[nodiscard]] static constexpr AsyncProviderFamily autoDispose(ProviderName name, F &&factory)
    {
        return AsyncProviderFamily(name, std::forward<F>(factory), ProviderLifetime::AutoDispose);
    }

    template<class F> [[nodiscard]] ProviderOverride overrideWith(F &&factory) const
    {
        return ProviderFamily<AsyncValue<T>, Arg>::overrideWith(wrapOwned(std::forward<F>(factory)));
    }

private:
    template<class F> static constexpr auto wrap(F &&factory)
    {
        static_assert(detail::kCoroutineByValue<F>,
            "an async family factory takes Ref and the argument by value "
            "(a coroutine's reference parameters dangle after its first "
            "co_await)");
        if constexpr (detail::kStatelessFactory<std::decay_t<F>>)
            return detail::FactoryCall<AsyncValue<T>, Arg> { &buildStateless<std::decay_t<F>> };
        else
            return wrapOwned(std::forward<F>(factory));
    }

    template<class F> static typename ProviderFamily<AsyncValue<T>, Arg>::Factory wrapOwned(F &&factory)
    {
        static_assert(detail::kCoroutineByValue<F>, "an async family factory takes Ref and the argument by value");
        auto shared = std::make_shared<const AsyncFactory>(std::forward<F>(factory));
        return [shared](Ref &ref, const Arg &argument) {
            return detail::startAsyncBuild<T>(ref, shared, [&] { return (*shared)(ref, argument); });
        };
    }

    template<class F> static AsyncValue<T> buildStateless(const void *, Ref &ref, const Arg &argument)
    {
        static constexpr F factory {};
        return detail::startAsyncBuild<T>(ref, nullptr, [&] { return factory(ref, argument); });
    }
};
