#pragma once

#include "providers/provider_base.h"

#include <functional>
#include <memory>
#include <type_traits>

// A portion of a provider's value: `ref.watch(select(userProvider, &User::name))` rebuilds the watcher
// only when the selected portion changes (== on the selected type), and a listener of a selection is
// called only then. The selector must be a pure, cheap function.
template<class S, class Fn> class Selection final {
public:
    using Source = S;
    using Selected = std::decay_t<std::invoke_result_t<const Fn &, const typename S::Value &>>;

    Selection(const S &source, Fn selector)
        : m_source(stored(source))
        , m_selector(std::move(selector))
    {
    }

    [[nodiscard]] const S &source() const
    {
        if constexpr (kCopies)
            return m_source;
        else
            return *m_source;
    }
    [[nodiscard]] const Fn &selector() const { return m_selector; }
    [[nodiscard]] Selected apply(const typename S::Value &value) const { return std::invoke(m_selector, value); }

private:
    // Family members are small values and copied; global descriptors are referred to.
    static constexpr bool kCopies = std::is_copy_constructible_v<S>;
    using Stored = std::conditional_t<kCopies, S, const S *>;

    static Stored stored(const S &source)
    {
        if constexpr (kCopies)
            return source;
        else
            return &source;
    }

    Stored m_source;
    Fn m_selector;
};

template<ProviderListenable S, class Fn>
[[nodiscard]] Selection<S, std::decay_t<Fn>> select(const S &source, Fn &&selector)
{
    return Selection<S, std::decay_t<Fn>>(source, std::forward<Fn>(selector));
}

namespace detail {

template<class V, class Fn> class SelectFilter final : public ChangeFilter<V> {
public:
    explicit SelectFilter(Fn selector)
        : m_selector(std::move(selector))
    {
    }

    [[nodiscard]] bool changed(const V &previous, const V &next) const override
    {
        return !sameValue(std::invoke(m_selector, previous), std::invoke(m_selector, next));
    }

private:
    Fn m_selector;
};

} // namespace detail
