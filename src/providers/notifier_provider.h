#pragma once

#include "providers/provider.h"
#include "providers/provider_family.h"
#include "providers/ref.h"
#include "providers/state_holder.h"

#include <QObject>

#include <functional>
#include <memory>
#include <stdexcept>

namespace detail {

// The state side of a holder provider: the holder's current state, replaced on every stateChanged().
template<class N, class NotifierSource> typename N::State holderState(Ref &ref, const NotifierSource &notifier)
{
    const std::shared_ptr<N> holder = ref.watch(notifier);
    if (!holder)
        throw std::logic_error("a holder provider built no holder");
    N *raw = holder.get();
    const Ref self = ref;
    const auto connection = QObject::connect(
        raw, &StateHolderBase::stateChanged, raw, [self, raw] { setSelf<typename N::State>(self, raw->state()); });
    ref.onDispose([connection] { QObject::disconnect(connection); });
    return raw->state();
}

} // namespace detail

// A provider of a state holder N (a StateHolder<S> subclass). `watch(p)` / `listen(p)` give the STATE
// and follow its changes; `read(p.notifier())` gives the holder itself, to call its operations:
//
//     extern const NotifierProvider<SessionStore> sessionStoreProvider;
//     const NotifierProvider<SessionStore> sessionStoreProvider(
//         "sessionStoreProvider", [](Ref &ref) { return std::make_shared<SessionStore>(ref); });
//
//     const SessionState state = ref.watch(sessionStoreProvider);
//     ref.read(sessionStoreProvider.notifier())->signOut();
//
// Invalidating the provider (or a change of what its factory watched) makes a new holder.
template<StateHolderType N> class NotifierProvider final {
public:
    using Holder = N;
    using Value = typename N::State;
    using Factory = std::function<std::shared_ptr<N>(Ref &)>;
    static constexpr bool kIsProviderSource = true;

    template<class F>
    constexpr NotifierProvider(ProviderName name, F factory, ProviderLifetime lifetime = ProviderLifetime::KeepAlive)
        : m_notifier(ProviderName(name.base, ".notifier"), std::move(factory), lifetime)
        , m_state(name, detail::FactoryCall<Value> { &stateOf, this }, lifetime)
    {
    }

    template<class F> [[nodiscard]] static constexpr NotifierProvider autoDispose(ProviderName name, F factory)
    {
        return NotifierProvider(name, std::move(factory), ProviderLifetime::AutoDispose);
    }

    [[nodiscard]] const Provider<std::shared_ptr<N>> &notifier() const { return m_notifier; }
    [[nodiscard]] std::string name() const { return m_state.name(); }

    // Replaces the holder (a test double deriving from N, say).
    [[nodiscard]] ProviderOverride overrideWith(Factory factory) const
    {
        return m_notifier.overrideWith(std::move(factory));
    }
    [[nodiscard]] ProviderOverride overrideWithValue(std::shared_ptr<N> holder) const
    {
        return m_notifier.overrideWithValue(std::move(holder));
    }

private:
    friend struct detail::SourceAccess;

    detail::ProviderElement<Value> *lookup(ProviderContainer &container, bool create) const
    {
        return detail::SourceAccess::lookup(m_state, container, create);
    }

    static Value stateOf(const void *self, Ref &ref)
    {
        return detail::holderState<N>(ref, static_cast<const NotifierProvider *>(self)->m_notifier);
    }

    Provider<std::shared_ptr<N>> m_notifier;
    Provider<Value> m_state;
};

template<StateHolderType N, class Arg> class NotifierProviderFamily;

// One member of a holder family: the state, with notifier() for the holder.
template<StateHolderType N, class Arg> class NotifierFamilyProvider final {
public:
    using Value = typename N::State;
    static constexpr bool kIsProviderSource = true;

    [[nodiscard]] const FamilyProvider<std::shared_ptr<N>, Arg> &notifier() const { return m_notifier; }

private:
    friend class NotifierProviderFamily<N, Arg>;
    friend struct detail::SourceAccess;

    NotifierFamilyProvider(FamilyProvider<Value, Arg> state, FamilyProvider<std::shared_ptr<N>, Arg> notifier)
        : m_state(std::move(state))
        , m_notifier(std::move(notifier))
    {
    }

    detail::ProviderElement<Value> *lookup(ProviderContainer &container, bool create) const
    {
        return detail::SourceAccess::lookup(m_state, container, create);
    }

    FamilyProvider<Value, Arg> m_state;
    FamilyProvider<std::shared_ptr<N>, Arg> m_notifier;
};

// Holder providers keyed by an argument (same rules for Arg as ProviderFamily).
template<StateHolderType N, class Arg> class NotifierProviderFamily final {
public:
    using State = typename N::State;
    using Factory = std::function<std::shared_ptr<N>(Ref &, const Arg &)>;

    template<class F>
    constexpr NotifierProviderFamily(
        ProviderName name, F factory, ProviderLifetime lifetime = ProviderLifetime::KeepAlive)
        : m_notifiers(ProviderName(name.base, ".notifier"), std::move(factory), lifetime)
        , m_states(name, detail::FactoryCall<State, Arg> { &stateOf, this }, lifetime)
    {
    }

    template<class F> [[nodiscard]] static constexpr NotifierProviderFamily autoDispose(ProviderName name, F factory)
    {
        return NotifierProviderFamily(name, std::move(factory), ProviderLifetime::AutoDispose);
    }

    [[nodiscard]] NotifierFamilyProvider<N, Arg> operator()(const Arg &argument) const
    {
        return NotifierFamilyProvider<N, Arg>(m_states(argument), m_notifiers(argument));
    }

    [[nodiscard]] ProviderOverride overrideWith(Factory factory) const
    {
        return m_notifiers.overrideWith(std::move(factory));
    }

    // Invalidating the family recreates every holder.
    [[nodiscard]] const void *familyKey() const { return m_notifiers.familyKey(); }
    [[nodiscard]] std::string name() const { return m_states.name(); }

private:
    static State stateOf(const void *self, Ref &ref, const Arg &argument)
    {
        return detail::holderState<N>(ref, static_cast<const NotifierProviderFamily *>(self)->m_notifiers(argument));
    }

    ProviderFamily<std::shared_ptr<N>, Arg> m_notifiers;
    ProviderFamily<State, Arg> m_states;
};
