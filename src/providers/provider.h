#pragma once

#include "providers/provider_base.h"
#include "providers/provider_override.h"

#include <functional>
#include <memory>

// A provider of one value of T (any copyable type; objects as std::shared_ptr<X>). Declare it in a
// header and define it in a .cpp:
//
//     extern const Provider<std::shared_ptr<NetworkClient>> networkClientProvider;
//     const Provider<std::shared_ptr<NetworkClient>> networkClientProvider(
//         "networkClientProvider", [](Ref &ref) { return std::make_shared<NetworkClient>(...); });
//     const auto draftProvider = Provider<QString>::autoDispose("draftProvider", ...);
//
// The factory runs on first read and again after an invalidation or a change of what it watched.
template<class T> class Provider : public ProviderBase {
public:
    using Value = T;
    using Factory = std::function<T(Ref &)>;
    static constexpr bool kIsProviderSource = true;

    Provider(std::string name, Factory factory, ProviderLifetime lifetime = ProviderLifetime::KeepAlive)
        : ProviderBase(std::move(name), lifetime)
        , m_factory(std::move(factory))
    {
    }

    [[nodiscard]] static Provider autoDispose(std::string name, Factory factory)
    {
        return Provider(std::move(name), std::move(factory), ProviderLifetime::AutoDispose);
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
        const auto replacement = std::static_pointer_cast<const Factory>(detail::findOverride(container, this));
        auto element = std::make_shared<detail::ProviderElement<T>>(
            container, name(), isAutoDispose(), replacement ? *replacement : m_factory);
        auto *raw = element.get();
        detail::insertElement(container, this, std::move(element));
        return raw;
    }

    Factory m_factory;
};
