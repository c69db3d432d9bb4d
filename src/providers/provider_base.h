#pragma once

#include "providers/provider_element.h"

#include <concepts>
#include <string>

enum class ProviderLifetime {
    KeepAlive, // lives until the container goes, rebuilt when invalidated or a dependency changes
    AutoDispose, // disposed after the event in which its last watcher, listener or keep-alive link went
};

// What every descriptor shares: a debug name and its lifetime. Descriptors are global constants whose
// address is their identity, so they can be neither copied nor moved.
class ProviderBase {
public:
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;

    [[nodiscard]] const std::string &name() const { return m_name; }
    [[nodiscard]] bool isAutoDispose() const { return m_lifetime == ProviderLifetime::AutoDispose; }

protected:
    ProviderBase(std::string name, ProviderLifetime lifetime)
        : m_name(std::move(name))
        , m_lifetime(lifetime)
    {
    }
    ~ProviderBase() = default;

private:
    std::string m_name;
    ProviderLifetime m_lifetime;
};

namespace detail {

// The one door to a source's element lookup, kept out of the descriptors' public surface.
struct SourceAccess {
    template<class S>
    static ProviderElement<typename S::Value> *lookup(const S &source, ProviderContainer &container, bool create)
    {
        return source.lookup(container, create);
    }
};

} // namespace detail

// Anything read, watched or listened to: Provider, AsyncProvider, NotifierProvider, a family's
// member, a holder provider's notifier().
template<class S>
concept ProviderListenable = requires
{
    typename S::Value;
    requires S::kIsProviderSource;
};

// A family as a whole (invalidate every member at once).
template<class F>
concept ProviderFamilyLike = requires(const F &family)
{
    {
        family.familyKey()
        } -> std::same_as<const void *>;
};
