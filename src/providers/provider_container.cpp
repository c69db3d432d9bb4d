/*
 * Keeps a graph of lazily built values up to date and disposes of them in a controlled order.
 * Invalidation runs no factory: markDirty marks one element Dirty and its dependents Check, and
 * ensureFresh later settles those marks by visiting dependencies before it rebuilds. Elements with
 * listeners are queued and refreshed by flush, which runs the queued tasks once no such element is
 * waiting. Values to release and auto-dispose candidates wait for housekeeping on a zero timer.
 * Elements point at each other through raw pointers, so dispose must cut the edges on both sides.
 */
#include "providers/provider_container.h"

#include <QTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <stdexcept>
#include <string>

using detail::DependencyEdge;
using Status = detail::ProviderElementBase::Status;

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides)
    : m_context(std::make_unique<QObject>())
{
    for (ProviderOverride &replacement : overrides) {
        if (m_overrides.contains(replacement.target()))
            throw std::logic_error("a provider is overridden twice");
        m_overrides.insert(replacement.target(), replacement.factory());
    }
}

ProviderContainer::~ProviderContainer()
{
    // From here on flush, retire and the schedule functions return at once and inserting an
    // element throws, so dispose callbacks cannot start new work.
    m_destroying = true;
    m_eager.clear();
    m_tasks.clear();
    std::vector<Element *> latestFirst;
    latestFirst.reserve(m_bySequence.size());
    for (auto it = m_bySequence.rbegin(); it != m_bySequence.rend(); ++it)
        latestFirst.push_back(it->second);
    // These references keep the raw pointers in latestFirst valid: disposing one element also
    // disposes its dependents, which come up again later in the loop and are then skipped as
    // unregistered.
    std::vector<std::shared_ptr<Element>> keep;
    keep.reserve(latestFirst.size());
    for (Element *element : latestFirst)
        keep.push_back(element->shared_from_this());
    for (Element *element : latestFirst)
        disposeTree(*element);
    m_retired.clear();
    // Dispose callbacks may have queued tasks; they are dropped without being run.
    m_tasks.clear();
}

void ProviderContainer::adopt(Element &element, std::function<void()> unregister)
{
    element.m_sequence = ++m_nextSequence;
    element.m_unregister = std::move(unregister);
    m_bySequence.emplace(element.m_sequence, &element);
    scheduleDisposeCheck(element); // an auto-dispose value only read goes after this event
}

void ProviderContainer::ensureFresh(Element &element)
{
    switch (element.m_status) {
    case Status::Clean:
        return;
    case Status::Building:
        // Reaching an element that is still building means its factory asked, directly or through
        // others, for its own value. throwCycle does not return, so no case falls through here.
        throwCycle(element);
    case Status::Check: {
        // Only a dependency that really changed makes this value rebuild.
        const QVarLengthArray<Element *, 8> dependencies(element.m_dependencies.begin(), element.m_dependencies.end());
        // Dependencies are visited in the order the last build first read them. Once one of them
        // moves this element out of Check the rest are left alone, since the next build may not
        // read them.
        for (Element *dependency : dependencies) {
            ensureFresh(*dependency);
            if (element.m_status != Status::Check)
                break;
        }
        // Every dependency is fresh and none changed this status, so the stored value still holds.
        // If A reads B and B reads C, a rebuild of C that leaves B in Check turns B and then A
        // Clean without running their factories.
        if (element.m_status == Status::Check) {
            element.m_status = Status::Clean;
            return;
        }
        if (element.m_status != Status::Dirty)
            return;
        break;
    }
    case Status::Dirty:
        break;
    }
    rebuild(element);
}

void ProviderContainer::rebuild(Element &element)
{
    // Holds the element while dispose callbacks and the factory run, as either may drop other
    // references to it.
    const auto keep = element.shared_from_this();
    teardown(element);
    // Old edges go before the factory runs, so a dependency it no longer reads cannot mark this
    // element. One that is read again survives the dispose check queued by removeEdges, because
    // that check waits for the timer.
    std::vector<Element *> previousDependencies = std::exchange(element.m_dependencies, {});
    for (Element *dependency : previousDependencies)
        removeEdges(*dependency, element);
    // The build reads its dependencies again into the same storage: a rebuild allocates none.
    previousDependencies.clear();
    if (element.m_dependencies.empty())
        element.m_dependencies.swap(previousDependencies);

    element.m_status = Status::Building;
    element.m_dirtyDuringBuild = false;
    element.m_checkDuringBuild = false;
    // A new number cuts off Refs of earlier builds; m_liveBuild keeps it so that a teardown queued
    // by unmount can tell which build it was meant for.
    element.m_buildId = ++m_nextBuild;
    element.m_liveBuild = element.m_buildId;
    element.m_live = true;
    m_buildStack.push_back(&element);
    Ref ref(keep, element.m_buildId);
    element.runFactory(ref);
    m_buildStack.pop_back();

    // Must come before the marks below: on an element still Building they would just set the flags
    // again.
    element.m_status = Status::Clean;
    element.commitBuild();
    // Invalidated while building (or a dependency it already read went stale): it is built again,
    // and its watchers must hear of that like of any other invalidation.
    if (element.m_dirtyDuringBuild)
        markDirty(element);
    else if (element.m_checkDuringBuild)
        markCheck(element);
}

void ProviderContainer::markDirty(Element &element)
{
    switch (element.m_status) {
    case Status::Building:
        element.m_dirtyDuringBuild = true;
        return;
    case Status::Dirty:
        return;
    case Status::Clean:
    case Status::Check:
        break;
    }
    element.m_status = Status::Dirty;
    unmount(element);
    queueEager(element);
    // Dependents get Check rather than Dirty because the rebuilt value may turn out the same. A
    // Listen edge does not make its dependent's value stale.
    for (const DependencyEdge &edge : element.m_dependents) {
        if (edge.kind != DependencyEdge::Kind::Listen)
            markCheck(*edge.dependent);
    }
}

void ProviderContainer::markCheck(Element &element)
{
    if (element.m_status == Status::Building) {
        element.m_checkDuringBuild = true;
        return;
    }
    if (element.m_status != Status::Clean)
        return; // already marked, and so are its dependents
    // Set before the recursion, which ends it on shared paths and loops: if B and C read A and D
    // reads both, D is marked through B and returns at once through C.
    element.m_status = Status::Check;
    queueEager(element);
    for (const DependencyEdge &edge : element.m_dependents) {
        if (edge.kind != DependencyEdge::Kind::Listen)
            markCheck(*edge.dependent);
    }
}

void ProviderContainer::unmount(Element &element)
{
    // Refs of the ending build stop working now; its callbacks run once the current update is over.
    element.m_buildId = ++m_nextBuild;
    // If build 7 ends here, the task holds 7; a rebuild that runs first tears build 7 down itself
    // and stores a higher number, so the task does nothing.
    if (element.m_live)
        enqueue([weak = element.weak_from_this(), ended = element.m_liveBuild, this] {
            // A rebuild may have torn it down already and attached a newer build.
            if (auto alive = weak.lock(); alive && alive->m_liveBuild == ended)
                teardown(*alive);
        });
}

void ProviderContainer::teardown(Element &element)
{
    if (!element.m_live)
        return;
    // Cleared before any callback runs, so a build is torn down once even if a callback leads back
    // here.
    element.m_live = false;
    if (element.m_disposeCallbacks.empty() && element.m_ownedSubscriptions.empty() && element.m_keepAlive.empty())
        return; // a plain value: nothing to let go of
    const auto callbacks = std::exchange(element.m_disposeCallbacks, {});
    auto subscriptions = std::exchange(element.m_ownedSubscriptions, {});
    const auto links = std::exchange(element.m_keepAlive, {});
    for (const auto &link : links)
        link->open = false;
    subscriptions.clear();
    // The last registered callback runs first, and one that throws is logged without stopping the
    // rest.
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
            detail::logFailure(element.m_name, "dispose_callback_failed", std::current_exception());
        }
    }
    // The closed links may have been all that kept the value alive.
    if (!links.empty())
        scheduleDisposeCheck(element);
}

void ProviderContainer::addEdge(Element &dependency, DependencyEdge edge)
{
    Element &dependent = *edge.dependent;
    // A holder may watch the same value on every call; one plain edge per pair is enough.
    const bool duplicate = edge.kind != DependencyEdge::Kind::Filtered
        && std::any_of(dependency.m_dependents.begin(), dependency.m_dependents.end(), [&edge](const auto &existing) {
               return existing.dependent == edge.dependent && existing.kind == edge.kind;
           });
    if (!duplicate)
        dependency.m_dependents.push_back(std::move(edge));
    // Each dependency is listed once however many edges the pair has: a Listen and a Filtered edge
    // give two entries in m_dependents but one here, and removeEdges drops both together.
    if (std::find(dependent.m_dependencies.begin(), dependent.m_dependencies.end(), &dependency)
        == dependent.m_dependencies.end())
        dependent.m_dependencies.push_back(&dependency);
}

void ProviderContainer::removeEdges(Element &dependency, const Element &dependent)
{
    std::erase_if(
        dependency.m_dependents, [&dependent](const DependencyEdge &edge) { return edge.dependent == &dependent; });
    scheduleDisposeCheck(dependency);
}

void ProviderContainer::queueEager(Element &element)
{
    // An element without listeners stays stale until it is read.
    if (element.m_listeners.empty() || element.m_eagerQueued)
        return;
    element.m_eagerQueued = true;
    m_eager.push_back(element.weak_from_this());
}

void ProviderContainer::enqueue(std::function<void()> task)
{
    m_tasks.push_back(std::move(task));
}

void ProviderContainer::retire(std::shared_ptr<void> value)
{
    // The value normally outlives the current event, so references to it held further up the stack
    // stay valid; during destruction it is let go on return.
    if (m_destroying)
        return;
    m_retired.push_back(std::move(value));
    scheduleHousekeeping();
}

void ProviderContainer::flush()
{
    // A nested call can return because the running loop picks up whatever was queued meanwhile.
    if (m_flushing || m_batchDepth > 0 || m_destroying)
        return;
    m_flushing = true;
    // Listened values first, so listeners see one consistent update.
    for (;;) {
        if (!m_eager.empty()) {
            const auto element = m_eager.front().lock();
            m_eager.pop_front();
            if (!element)
                continue;
            // Cleared before the refresh so that an element invalidated again during it can rejoin
            // the queue.
            element->m_eagerQueued = false;
            // The last listener may have gone since queueing; the value is then left for the next
            // read.
            if (element->m_registered && !element->m_listeners.empty()) {
                try {
                    ensureFresh(*element);
                } catch (...) {
                    detail::logFailure(element->m_name, "rebuild_failed", std::current_exception());
                }
            }
            continue;
        }
        if (!m_tasks.empty()) {
            // Taken off the queue before it runs, so a task that throws is not repeated.
            const auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            try {
                task();
            } catch (...) {
                detail::logFailure("listener", "callback_failed", std::current_exception());
            }
            continue;
        }
        break;
    }
    m_flushing = false;
}

void ProviderContainer::scheduleDisposeCheck(Element &element)
{
    if (!element.m_autoDispose || element.m_disposeQueued || m_destroying)
        return;
    element.m_disposeQueued = true;
    m_disposeCandidates.push_back(element.weak_from_this());
    scheduleHousekeeping();
}

void ProviderContainer::scheduleHousekeeping()
{
    if (m_housekeepingQueued || m_destroying)
        return;
    m_housekeepingQueued = true;
    // With m_context as receiver, the pending call is dropped when the container is destroyed.
    QTimer::singleShot(0, m_context.get(), [this] { housekeeping(); });
}

void ProviderContainer::housekeeping()
{
    m_housekeepingQueued = false;
    detail::Batch batch(*this);
    // The list is swapped out first because destructors may retire further values.
    std::exchange(m_retired, {}).clear();
    // Disposing an element makes its dependencies candidates, so a chain of unused values goes in
    // one call: if A alone uses B, A goes in the first round and B in the second.
    while (!m_disposeCandidates.empty()) {
        for (const auto &weak : std::exchange(m_disposeCandidates, {})) {
            const auto element = weak.lock();
            if (!element)
                continue;
            element->m_disposeQueued = false;
            // Checked again here, as the value may have found a new user since it was queued.
            if (element->m_registered && !element->isUsed() && element->m_status != Status::Building)
                dispose(*element);
        }
    }
}

void ProviderContainer::dispose(Element &element)
{
    if (!element.m_registered)
        return;
    // Unregistering drops the container's own reference, yet the element is still needed
    // afterwards for releaseValue.
    const auto keep = element.shared_from_this();
    element.m_registered = false;
    element.m_buildId = ++m_nextBuild;
    teardown(element);
    for (Element *dependency : std::exchange(element.m_dependencies, {}))
        removeEdges(*dependency, element);
    for (const DependencyEdge &edge : std::exchange(element.m_dependents, {}))
        std::erase(edge.dependent->m_dependencies, &element);
    for (const auto &listener : std::exchange(element.m_listeners, {})) {
        listener->active = false;
        QObject::disconnect(listener->contextConnection);
        if (listener->onElementDisposed)
            listener->onElementDisposed();
    }
    m_bySequence.erase(element.m_sequence);
    if (const auto unregister = std::exchange(element.m_unregister, {}))
        unregister();
    element.releaseValue();
}

void ProviderContainer::disposeTree(Element &element)
{
    if (!element.m_registered || element.m_disposing)
        return;
    element.m_disposing = true; // guards against edges that form a loop
    // Dependents go first, so their callbacks run while the values they read still exist.
    // Disposing a dependent removes its edges from this list, hence back() is read afresh each
    // round.
    while (!element.m_dependents.empty()) {
        Element *dependent = element.m_dependents.back().dependent;
        if (dependent->m_disposing || !dependent->m_registered) {
            element.m_dependents.pop_back();
            continue;
        }
        disposeTree(*dependent);
    }
    dispose(element);
}

void ProviderContainer::throwCycle(const Element &element) const
{
    std::string chain;
    // The chain starts at the repeated element: with A, B and C building and C asking for B, it
    // reads "B -> C -> B" and leaves A out.
    const auto start = std::find(m_buildStack.begin(), m_buildStack.end(), &element);
    for (auto it = start; it != m_buildStack.end(); ++it)
        chain += (*it)->m_name + " -> ";
    chain += element.m_name;
    throw std::logic_error("provider cycle: " + chain);
}

namespace detail {

ProviderElementBase *findElement(ProviderContainer &container, const void *key)
{
    const auto found = container.m_elements.constFind(key);
    return found == container.m_elements.constEnd() ? nullptr : found->get();
}

void insertElement(ProviderContainer &container, const void *key, std::shared_ptr<ProviderElementBase> element)
{
    if (container.m_destroying)
        throw std::logic_error("the provider container is being destroyed");
    auto *raw = element.get();
    container.m_elements.insert(key, std::move(element));
    container.adopt(*raw, [&container, key] { container.m_elements.remove(key); });
}

FamilyTableBase *findFamilyTable(ProviderContainer &container, const void *family)
{
    const auto found = container.m_families.constFind(family);
    return found == container.m_families.constEnd() ? nullptr : found->get();
}

FamilyTableBase &insertFamilyTable(
    ProviderContainer &container, const void *family, std::unique_ptr<FamilyTableBase> table)
{
    auto &slot = container.m_families[family];
    slot = std::move(table);
    // The table lives on the heap, so this reference stays valid when m_families grows.
    return *slot;
}

void adoptFamilyElement(ProviderContainer &container, ProviderElementBase &element, std::function<void()> unregister)
{
    if (container.m_destroying)
        throw std::logic_error("the provider container is being destroyed");
    container.adopt(element, std::move(unregister));
}

std::shared_ptr<const void> findOverride(ProviderContainer &container, const void *target)
{
    // Without an override this is null, and Provider::makeElement falls back to its own factory.
    return container.m_overrides.value(target);
}

void invalidateFamily(ProviderContainer &container, const void *family)
{
    // No table means no member to invalidate. markDirty just marks and queues, so no factory can
    // add members during the loop.
    if (auto *table = findFamilyTable(container, family)) {
        for (ProviderElementBase *member : table->members())
            container.markDirty(*member);
    }
}

} // namespace detail
