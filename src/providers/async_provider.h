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
    AsyncProvider(std::string name, F &&factory, ProviderLifetime lifetime = ProviderLifetime::KeepAlive)
        : Provider<AsyncValue<T>>(std::move(name), wrap(std::forward<F>(factory)), lifetime)
    {
    }

    template<class F> [[nodiscard]] static AsyncProvider autoDispose(std::string name, F &&factory)
    {
        return AsyncProvider(std::move(name), std::forward<F>(factory), ProviderLifetime::AutoDispose);
    }

    template<class F> [[nodiscard]] ProviderOverride overrideWith(F &&factory) const
    {
        return Provider<AsyncValue<T>>::overrideWith(wrap(std::forward<F>(factory)));
    }

    // The value is data at once.
    [[nodiscard]] ProviderOverride overrideWithValue(T value) const
    {
        return Provider<AsyncValue<T>>::overrideWith(
            [value = std::move(value)](Ref &) { return AsyncValue<T>::data(value); });
    }

private:
    template<class F> static typename Provider<AsyncValue<T>>::Factory wrap(F &&factory)
    {
        static_assert(detail::kCoroutineByValue<F>,
            "an async factory takes Ref by value (a coroutine's reference "
            "parameters dangle after its first co_await)");
        auto shared = std::make_shared<const AsyncFactory>(std::forward<F>(factory));
        return [shared](Ref &ref) { return detail::startAsyncBuild<T>(ref, shared, [&] { return (*shared)(ref); }); };
    }
};

// A family of async providers; the factory takes Ref and the argument by value.
template<class T, class Arg> class AsyncProviderFamily final : public ProviderFamily<AsyncValue<T>, Arg> {
public:
    using AsyncFactory = std::function<QCoro::Task<T>(Ref, Arg)>;

    template<class F>
    AsyncProviderFamily(std::string name, F &&factory, ProviderLifetime lifetime = ProviderLifetime::KeepAlive)
        : ProviderFamily<AsyncValue<T>, Arg>(std::move(name), wrap(std::forward<F>(factory)), lifetime)
    {
    }

    template<class F> [[nodiscard]] static AsyncProviderFamily autoDispose(std::string name, F &&factory)
    {
        return AsyncProviderFamily(std::move(name), std::forward<F>(factory), ProviderLifetime::AutoDispose);
    }

    template<class F> [[nodiscard]] ProviderOverride overrideWith(F &&factory) const
    {
        return ProviderFamily<AsyncValue<T>, Arg>::overrideWith(wrap(std::forward<F>(factory)));
    }

private:
    template<class F> static typename ProviderFamily<AsyncValue<T>, Arg>::Factory wrap(F &&factory)
    {
        static_assert(detail::kCoroutineByValue<F>,
            "an async family factory takes Ref and the argument by value "
            "(a coroutine's reference parameters dangle after its first "
            "co_await)");
        auto shared = std::make_shared<const AsyncFactory>(std::forward<F>(factory));
        return [shared](Ref &ref, const Arg &argument) {
            return detail::startAsyncBuild<T>(ref, shared, [&] { return (*shared)(ref, argument); });
        };
    }
};
