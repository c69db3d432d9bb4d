#pragma once

#include "providers/async_build.h"
#include "providers/provider_override.h"
#include "providers/provider_subscription.h"
#include "providers/ref.h"

#include <QHash>
#include <QObject>

#include <deque>
#include <map>
#include <memory>
#include <vector>

// Owns every provider value of the process; created once at start-up with its overrides:
//
//     ProviderContainer container({preferencesProvider.overrideWithValue(preferences),
//                                  repositoryProvider.overrideWith([](Ref &) { return fake; })});
//
// Updates: invalidating a value, or a change of a value it watched, marks it stale and its watchers
// possibly stale; a stale value is rebuilt when read, or at the end of the current call when someone
// listens to it. A watcher is rebuilt only when a value it depends on really changed, and at most once
// per change (diamonds included). Listeners are called synchronously, after the rebuilds, with
// (previous, next); a value equal (==) to the previous one notifies nobody.
// Invalidation ends the old build at once (its Refs stop working, async results are dropped); its
// onDispose callbacks, ref.listen subscriptions and keep-alive links go at the end of the current call,
// and always before the factory runs again.
// Disposal: an auto-dispose value nobody watches, listens to or keeps alive is disposed after the
// current event (tests process events, e.g. testsupport::drainEvents()). A replaced value's object is
// released after the current event too, since a holder may be replaced from inside its own signal.
// Destroying the container disposes everything, dependents before their dependencies, latest first.
class ProviderContainer final {
public:
    explicit ProviderContainer(std::vector<ProviderOverride> overrides = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer &) = delete;
    ProviderContainer &operator=(const ProviderContainer &) = delete;

    template<ProviderListenable S> [[nodiscard]] typename S::Value read(const S &source)
    {
        detail::Batch batch(*this);
        auto *element = detail::SourceAccess::lookup(source, *this, true);
        element->ensureFresh();
        return element->value();
    }

    template<ProviderListenable S, class Fn> [[nodiscard]] auto read(const Selection<S, Fn> &selection)
    {
        return selection.apply(read(selection.source()));
    }

    // Calls back with (previous, next) or (next) on every change until the subscription closes.
    template<ProviderListenTarget Target, class F>
    [[nodiscard]] ProviderSubscription listen(const Target &target, F &&callback, bool fireImmediately = false)
    {
        return detail::listenTo(*this, target, std::forward<F>(callback), fireImmediately, nullptr).subscription();
    }

    // For views: the listener ends when `context` is destroyed.
    template<ProviderListenTarget Target, class F>
    void listen(QObject *context, const Target &target, F &&callback, bool fireImmediately = false)
    {
        Q_ASSERT(context);
        detail::listenTo(*this, target, std::forward<F>(callback), fireImmediately, context);
    }

    // A holder provider's invalidation recreates the holder. Does nothing for a value not created.
    template<ProviderListenable S> void invalidate(const S &source)
    {
        if constexpr (requires { source.notifier(); }) {
            invalidate(source.notifier());
        } else {
            detail::Batch batch(*this);
            if (auto *element = detail::SourceAccess::lookup(source, *this, false))
                element->invalidate();
        }
    }

    template<ProviderFamilyLike F> void invalidate(const F &family)
    {
        detail::Batch batch(*this);
        detail::invalidateFamily(*this, family.familyKey());
    }

    template<ProviderListenable S> typename S::Value refresh(const S &source)
    {
        detail::Batch batch(*this);
        invalidate(source);
        return read(source);
    }

    // Whether the value is created (and not disposed).
    template<ProviderListenable S> [[nodiscard]] bool exists(const S &source)
    {
        return detail::SourceAccess::lookup(source, *this, false) != nullptr;
    }

    // Awaits the current build of an AsyncValue provider: its data, or its error thrown.
    template<ProviderListenable S> [[nodiscard]] auto future(const S &source)
    {
        using V = typename S::Value;
        static_assert(detail::IsAsyncValue<V>::value, "future() needs a provider of AsyncValue<T>");
        detail::Batch batch(*this);
        return detail::futureOf<typename V::ValueType>(*detail::SourceAccess::lookup(source, *this, true));
    }

private:
    friend class detail::Batch;
    friend class detail::ProviderElementBase;
    friend detail::ProviderElementBase *detail::findElement(ProviderContainer &, const void *);
    friend void detail::insertElement(ProviderContainer &, const void *, std::shared_ptr<detail::ProviderElementBase>);
    friend detail::FamilyTableBase *detail::findFamilyTable(ProviderContainer &, const void *);
    friend detail::FamilyTableBase &detail::insertFamilyTable(
        ProviderContainer &, const void *, std::unique_ptr<detail::FamilyTableBase>);
    friend void detail::adoptFamilyElement(ProviderContainer &, detail::ProviderElementBase &, std::function<void()>);
    friend std::shared_ptr<const void> detail::findOverride(ProviderContainer &, const void *);
    friend void detail::invalidateFamily(ProviderContainer &, const void *);

    using Element = detail::ProviderElementBase;

    void adopt(Element &element, std::function<void()> unregister);
    void ensureFresh(Element &element);
    void rebuild(Element &element);
    void markDirty(Element &element);
    void markCheck(Element &element);
    void unmount(Element &element);
    void teardown(Element &element);
    void addEdge(Element &dependency, detail::DependencyEdge edge);
    void removeEdges(Element &dependency, const Element &dependent);
    void queueEager(Element &element);
    void enqueue(std::function<void()> task);
    void retire(std::shared_ptr<void> value);
    void flush();
    void scheduleDisposeCheck(Element &element);
    void scheduleHousekeeping();
    void housekeeping();
    void dispose(Element &element);
    void disposeTree(Element &element);
    [[noreturn]] void throwCycle(const Element &element) const;

    std::unique_ptr<QObject> m_context; // receives the deferred housekeeping
    QHash<const void *, std::shared_ptr<const void>> m_overrides;
    QHash<const void *, std::shared_ptr<Element>> m_elements;
    QHash<const void *, std::shared_ptr<detail::FamilyTableBase>> m_families;
    std::map<quint64, Element *> m_bySequence;
    std::vector<Element *> m_buildStack;
    std::deque<std::weak_ptr<Element>> m_eager;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::weak_ptr<Element>> m_disposeCandidates;
    std::vector<std::shared_ptr<void>> m_retired;
    quint64 m_nextSequence = 0;
    quint64 m_nextBuild = 0;
    int m_batchDepth = 0;
    bool m_flushing = false;
    bool m_housekeepingQueued = false;
    bool m_destroying = false;
};
