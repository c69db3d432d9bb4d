#pragma once

#include "providers/provider_base.h"
#include "providers/provider_override.h"

#include <functional>
#include <memory>
#include <type_traits>

// A provider of one value of T (any copyable type; objects as std::shared_ptr<X>). Declare it in a
// header and define it in a .cpp:
//
//     extern const Provider<std::shared_ptr<NetworkClient>> networkClientProvider;
//     const Provider<std::shared_ptr<NetworkClient>> networkClientProvider(
//         "networkClientProvider", [](Ref &ref) { return std::make_shared<NetworkClient>(...); });
//     const auto draftProvider = Provider<QString>::autoDispose("draftProvider", ...);
//
// The factory runs on first read and again after an invalidation or a change of what it watched. A factory
// that captures nothing makes the descriptor a constant the compiler lays out: defining one costs nothing at
// start-up.
template<class T> class Provider : public ProviderBase {
public:
    using Value = T;
    using Factory = std::function<T(Ref &)>;
    static constexpr bool kIsProviderSource = true;

    template<class F>
    requires std::is_invocable_r_v<T, const F &, Ref &>
    constexpr Provider(ProviderName name, F factory, ProviderLifetime lifetime = ProviderLifetime::KeepAlive)
        : ProviderBase(name, lifetime)
        , m_make(&makeElement)
    {
        if constexpr (detail::kStatelessFactory<F>)
            m_call.function = &detail::callStateless<T, F>;
        else
            m_owned = detail::OwnedFactory<Factory>(std::move(factory));
    }

    // A factory bound to the compound descriptor this one belongs to.
    constexpr Provider(ProviderName name, detail::FactoryCall<T> call, ProviderLifetime lifetime)
        : ProviderBase(name, lifetime)
        , m_call(call)
        , m_make(&makeElement)
    {
    }

    template<class F> [[nodiscard]] static constexpr Provider autoDispose(ProviderName name, F factory)
    {
        return Provider(name, std::move(factory), ProviderLifetime::AutoDispose);
    }

    [[nodiscard]] ProviderOverride overrideWith(Factory factory) const
    {
        return ProviderOverride(this, std::make_shared<const Factory>(std::move(factory)));
    }

    [[nodiscard]] ProviderOverride overrideWithValue(T value) const
    {
        return overrideWith([value = std::move(value)](Ref &) { return value; });
    }

private:
    friend struct detail::SourceAccess;

    detail::ProviderElement<T> *lookup(ProviderContainer &container, bool create) const
    {
        if (auto *found = detail::findElement(container, this))
            return static_cast<detail::ProviderElement<T> *>(found);
        if (!create)
            return nullptr;
        std::shared_ptr<detail::ProviderElementBase> element = m_make(container, *this);
        auto *raw = static_cast<detail::ProviderElement<T> *>(element.get());
        detail::insertElement(container, this, std::move(element));
        return raw;
    }

    // Made where the descriptor is defined (its constructor takes the address), so code that only reads the
    // value compiles the lookup, not the element's machinery.
    static std::shared_ptr<detail::ProviderElementBase> makeElement(ProviderContainer &container, const Provider &self)
    {
        const auto replacement = std::static_pointer_cast<const Factory>(detail::findOverride(container, &self));
        return std::make_shared<detail::ProviderElement<T>>(
            container, self.name(), self.isAutoDispose(), replacement ? *replacement : self.factory());
    }

    [[nodiscard]] Factory factory() const
    {
        if (const auto owned = m_owned.get())
            return *owned;
        return [call = m_call](Ref &ref) { return call.function(call.context, ref); };
    }

    detail::FactoryCall<T> m_call;
    std::shared_ptr<detail::ProviderElementBase> (*m_make)(ProviderContainer &, const Provider &) = nullptr;
    detail::OwnedFactory<Factory> m_owned;
};
