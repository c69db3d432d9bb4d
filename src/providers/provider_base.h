#pragma once

#include "providers/provider_element.h"

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

enum class ProviderLifetime {
    KeepAlive, // lives until the container goes, rebuilt when invalidated or a dependency changes
    AutoDispose, // disposed after the event in which its last watcher, listener or keep-alive link went
};

// A descriptor's debug name: a literal, and a suffix for the members of a compound descriptor (".notifier").
// Only pointers are kept, so the texts must outlive the descriptor (string literals do).
struct ProviderName {
    constexpr ProviderName(const char *base, const char *suffix = "")
        : base(base)
        , suffix(suffix)
    {
    }

    const char *base;
    const char *suffix;
};

// What every descriptor shares: a debug name and its lifetime. Descriptors are global constants whose
// address is their identity, so they can be neither copied nor moved. They are built by the compiler, not
// at start-up: nothing of a descriptor allocates or runs before the first read of it.
class ProviderBase {
public:
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;

    [[nodiscard]] std::string name() const { return std::string(m_name.base) + m_name.suffix; }
    [[nodiscard]] constexpr bool isAutoDispose() const { return m_lifetime == ProviderLifetime::AutoDispose; }

protected:
    constexpr ProviderBase(ProviderName name, ProviderLifetime lifetime)
        : m_name(name)
        , m_lifetime(lifetime)
    {
    }
    ~ProviderBase() = default;

private:
    ProviderName m_name;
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

// A factory without state (a lambda that captures nothing) is called through a plain function, made once per
// lambda type, so the descriptor holding it is a constant. A factory with state (a test's capturing lambda)
// is kept as a std::function.
template<class F>
inline constexpr bool kStatelessFactory
    = std::is_class_v<F> && std::is_empty_v<F> && std::is_default_constructible_v<F> && std::is_trivially_copyable_v<F>;

// A descriptor's factory as a function and what it is bound to (the compound descriptor a member belongs to).
template<class T, class... A> struct FactoryCall {
    T (*function)(const void *context, Ref &ref, const A &...arguments) = nullptr;
    const void *context = nullptr;
};

// The factory of a descriptor that is not a constant (a test's capturing lambda), shared with the elements it
// builds. A literal type, as std::shared_ptr is not in C++20, so that every descriptor type is one: a function
// returning a descriptor (autoDispose) can then be a constant expression, which GCC holds to the letter.
template<class Factory> class OwnedFactory final {
public:
    constexpr OwnedFactory() = default;
    explicit OwnedFactory(Factory factory)
        : m_shared(new std::shared_ptr<const Factory>(std::make_shared<const Factory>(std::move(factory))))
    {
    }
    OwnedFactory(const OwnedFactory &) = delete;
    OwnedFactory &operator=(const OwnedFactory &) = delete;
    constexpr OwnedFactory(OwnedFactory &&other) noexcept
        : m_shared(std::exchange(other.m_shared, nullptr))
    {
    }
    constexpr OwnedFactory &operator=(OwnedFactory &&other) noexcept
    {
        std::swap(m_shared, other.m_shared);
        return *this;
    }
    constexpr ~OwnedFactory() { delete m_shared; }

    [[nodiscard]] std::shared_ptr<const Factory> get() const { return m_shared ? *m_shared : nullptr; }

private:
    const std::shared_ptr<const Factory> *m_shared = nullptr;
};

template<class T, class F, class... A> T callStateless(const void *, Ref &ref, const A &...arguments)
{
    static constexpr F factory {};
    return factory(ref, arguments...);
}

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
