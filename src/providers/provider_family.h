/*
 * Gives each distinct argument its own provider element under one family descriptor. Calling the
 * family yields a small FamilyProvider, whose lookup goes back to the family; that searches the
 * family's table in the container and, when asked to create, builds the missing element through
 * m_makeMember. The descriptor's address is the key for both the table and the overrides, so a
 * copy of a family counts as another family with values of its own.
 */
#pragma once

#include "providers/provider_base.h"
#include "providers/provider_override.h"

#include <QHash>

#include <functional>
#include <memory>
#include <type_traits>

template<class V, class Arg> class ProviderFamily;

// The provider of one family member (`groupDetailProvider(groupId)`); a small value, made on the fly.
template<class V, class Arg> class FamilyProvider final {
public:
    using Value = V;
    static constexpr bool kIsProviderSource = true;

    [[nodiscard]] const ProviderFamily<V, Arg> &family() const { return *m_family; }
    [[nodiscard]] const Arg &argument() const { return m_argument; }

private:
    friend class ProviderFamily<V, Arg>;
    friend struct detail::SourceAccess;

    FamilyProvider(const ProviderFamily<V, Arg> &family, Arg argument)
        : m_family(&family)
        , m_argument(std::move(argument))
    {
    }

    // With `create` false this returns null for a member that has not been made, so a mere query
    // does not build anything.
    detail::ProviderElement<V> *lookup(ProviderContainer &container, bool create) const
    {
        return m_family->lookupMember(container, m_argument, create);
    }

    // Not owned: the family must outlive the providers made from it, which is why families suit
    // long-lived constants.
    const ProviderFamily<V, Arg> *m_family;
    Arg m_argument;
};

// Providers keyed by an argument, one value per distinct argument. Arg must be copyable, compare with
// == and have qHash(const Arg &, size_t seed) (QString, qint64 and int do; give a record both).
// Overrides apply to every argument. As with Provider, a factory that captures nothing makes the family a
// constant.
template<class V, class Arg> class ProviderFamily : public ProviderBase {
public:
    using FamilyValue = V;
    using Argument = Arg;
    using Factory = std::function<V(Ref &, const Arg &)>;

    template<class F>
    requires std::is_invocable_r_v<V, const F &, Ref &, const Arg &>
    constexpr ProviderFamily(ProviderName name, F factory, ProviderLifetime lifetime = ProviderLifetime::KeepAlive)
        : ProviderBase(name, lifetime)
        , m_makeMember(&makeMember)
    {
        // A stateless factory needs just a function pointer, which keeps construction possible at
        // compile time. One with state is stored in m_owned, and makeMember() tries that before
        // m_call.
        if constexpr (detail::kStatelessFactory<F>)
            m_call.function = &detail::callStateless<V, F, Arg>;
        else
            m_owned = detail::OwnedFactory<Factory>(std::move(factory));
    }

    // A factory bound to the compound descriptor this family belongs to.
    constexpr ProviderFamily(ProviderName name, detail::FactoryCall<V, Arg> call, ProviderLifetime lifetime)
        : ProviderBase(name, lifetime)
        , m_call(call)
        , m_makeMember(&makeMember)
    {
    }

    template<class F> [[nodiscard]] static constexpr ProviderFamily autoDispose(ProviderName name, F factory)
    {
        return ProviderFamily(name, std::move(factory), ProviderLifetime::AutoDispose);
    }

    [[nodiscard]] FamilyProvider<V, Arg> operator()(Arg argument) const
    {
        return FamilyProvider<V, Arg>(*this, std::move(argument));
    }

    [[nodiscard]] ProviderOverride overrideWith(Factory factory) const
    {
        return ProviderOverride(this, std::make_shared<const Factory>(std::move(factory)));
    }

    [[nodiscard]] ProviderOverride overrideWithValue(V value) const
    {
        // The captured value is copied out on each call, since members for different arguments,
        // and rebuilds of one member, all draw on it.
        return overrideWith([value = std::move(value)](Ref &, const Arg &) { return value; });
    }

    [[nodiscard]] const void *familyKey() const { return this; }

private:
    friend class FamilyProvider<V, Arg>;

    class Table final : public detail::FamilyTableBase {
    public:
        // Returns a separate list, so a caller can go through it even if members are removed from
        // the hash meanwhile; the pointers themselves do not keep elements alive.
        [[nodiscard]] std::vector<detail::ProviderElementBase *> members() const override
        {
            std::vector<detail::ProviderElementBase *> all;
            all.reserve(elements.size());
            for (const auto &element : elements)
                all.push_back(element.get());
            return all;
        }

        QHash<Arg, std::shared_ptr<detail::ProviderElement<V>>> elements;
    };

    detail::ProviderElement<V> *lookupMember(ProviderContainer &container, const Arg &argument, bool create) const
    {
        // The downcast holds because tables under this key are inserted by makeMember() of the
        // same family type.
        auto *table = static_cast<Table *>(detail::findFamilyTable(container, this));
        if (table) {
            // constFind() neither inserts an empty entry for an unknown argument, as operator[]
            // would, nor detaches the hash.
            if (auto found = table->elements.constFind(argument); found != table->elements.constEnd())
                return found->get();
        }
        if (!create)
            return nullptr;
        return m_makeMember(container, *this, table, argument);
    }

    // Made where the family is defined (its constructor takes the address), so code that only reads a member
    // compiles the lookup, not the element's machinery.
    static detail::ProviderElement<V> *makeMember(
        ProviderContainer &container, const ProviderFamily &self, detail::FamilyTableBase *found, const Arg &argument)
    {
        auto *table = static_cast<Table *>(found);
        // The table appears with the family's first member. The container takes ownership, and the
        // returned reference is used from here on.
        if (!table)
            table = &static_cast<Table &>(detail::insertFamilyTable(container, &self, std::make_unique<Table>()));
        // overrideWith() stored the factory as a const Factory and its type is erased on the way,
        // so the cast must name that same type. An override wins over the family's own factory.
        auto factory = std::static_pointer_cast<const Factory>(detail::findOverride(container, &self));
        if (!factory)
            factory = self.m_owned.get();
        typename detail::ProviderElement<V>::Factory build;
        // The factory pointer and the argument are captured by value because the build may run
        // again long after the FamilyProvider that asked for it is gone.
        if (factory)
            build = [factory, argument](Ref &ref) { return (*factory)(ref, argument); };
        else
            build = [call = self.m_call, argument](Ref &ref) { return call.function(call.context, ref, argument); };
        auto element = std::make_shared<detail::ProviderElement<V>>(
            container, self.name(), self.isAutoDispose(), std::move(build));
        auto *raw = element.get();
        // The table's shared pointer keeps the element alive after this function returns, so the
        // raw pointer handed back is good at least until the entry is removed.
        table->elements.insert(argument, element);
        // The callback holds a bare table pointer, so the table has to outlive its members. Once
        // it has run, the next creating lookup of this argument makes a new element.
        detail::adoptFamilyElement(container, *raw, [table, argument] { table->elements.remove(argument); });
        return raw;
    }

    detail::FactoryCall<V, Arg> m_call;
    // Both constructors set this; lookupMember() calls it without a null check.
    detail::ProviderElement<V> *(*m_makeMember)(
        ProviderContainer &, const ProviderFamily &, detail::FamilyTableBase *, const Arg &)
        = nullptr;
    detail::OwnedFactory<Factory> m_owned;
};
