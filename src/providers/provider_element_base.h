#pragma once

#include <QMetaObject>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KeepAliveLink;
class ProviderContainer;
class ProviderSubscription;
class Ref;

namespace detail {

class ProviderElementBase;

// Tells whether a change of a dependency's value concerns one watcher (select, future).
class ChangeFilterBase {
public:
    virtual ~ChangeFilterBase() = default;
};

template<class V> class ChangeFilter : public ChangeFilterBase {
public:
    [[nodiscard]] virtual bool changed(const V &previous, const V &next) const = 0;
};

// One use of an element by the current build of another element. Listen edges never rebuild the
// dependent; they only keep the element alive and order disposal.
struct DependencyEdge {
    enum class Kind { Watch, Filtered, Listen };
    ProviderElementBase *dependent = nullptr;
    Kind kind = Kind::Watch;
    std::shared_ptr<const ChangeFilterBase> filter;
};

// One listener registration; the typed callback lives in Listener<V>.
class ListenerBase {
public:
    virtual ~ListenerBase() = default;
    bool active = true;
    QMetaObject::Connection contextConnection; // the context's destroyed() hook, if bound to one
    std::function<void()> onElementDisposed; // only the container's destruction ends a listened element
};

struct KeepAliveState {
    std::weak_ptr<ProviderElementBase> element;
    bool open = true;
};

// Every public entry point opens a batch; when the outermost batch closes the container rebuilds the
// listened values that went stale and then calls the listeners, so no user callback runs mid-update.
class Batch final {
public:
    explicit Batch(ProviderContainer &container);
    ~Batch();
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

private:
    ProviderContainer &m_container;
};

// The container's record of one provider value: its dependency edges, listeners, dispose callbacks
// and keep-alive links. The typed value lives in ProviderElement<V>; the container drives the graph.
class ProviderElementBase : public std::enable_shared_from_this<ProviderElementBase> {
public:
    enum class Status { Clean, Check, Dirty, Building };

    ProviderElementBase(ProviderContainer &container, std::string name, bool autoDispose);
    virtual ~ProviderElementBase();
    ProviderElementBase(const ProviderElementBase &) = delete;
    ProviderElementBase &operator=(const ProviderElementBase &) = delete;

    [[nodiscard]] ProviderContainer &container() const { return *m_container; }
    [[nodiscard]] const std::string &name() const { return m_name; }
    // A Ref is mounted while the build it was made for is current and not invalidated.
    [[nodiscard]] bool isMounted(quint64 build) const { return m_registered && build == m_buildId; }
    [[nodiscard]] quint64 buildId() const { return m_buildId; }
    [[nodiscard]] bool acceptsUpdates(quint64 build) const;

    // Brings the value up to date; throws std::logic_error on a dependency cycle.
    void ensureFresh();
    // Records that the current build of `watcher` uses this element, after bringing it up to date.
    void addDependent(
        ProviderElementBase &watcher, DependencyEdge::Kind kind, std::shared_ptr<const ChangeFilterBase> filter = {});
    void addListener(std::shared_ptr<ListenerBase> listener);
    void removeListener(const ListenerBase *listener);
    void own(ProviderSubscription subscription);
    void addDisposeCallback(std::function<void()> callback);
    [[nodiscard]] KeepAliveLink keepAlive();
    void linkClosed();
    void invalidate();

    [[nodiscard]] virtual bool hasValue() const = 0;

protected:
    virtual void runFactory(Ref &ref) = 0;
    virtual void commitBuild() = 0;
    virtual void releaseValue() = 0;

    [[nodiscard]] const std::vector<DependencyEdge> &dependents() const { return m_dependents; }
    [[nodiscard]] const std::vector<std::shared_ptr<ListenerBase>> &listeners() const { return m_listeners; }
    void markDependentDirty(ProviderElementBase &dependent);
    void enqueue(std::function<void()> task);
    // Old values die after the current event: a holder may be replaced from inside its own signal.
    void retire(std::shared_ptr<void> value);
    void reportFailure(const char *event, std::exception_ptr error) const;

private:
    friend class ::ProviderContainer;

    [[nodiscard]] bool isUsed() const;

    ProviderContainer *m_container;
    std::string m_name;
    bool m_autoDispose;
    Status m_status = Status::Dirty;
    bool m_registered = true;
    bool m_live = false; // the current build's callbacks, listens and links are still attached
    bool m_dirtyDuringBuild = false;
    bool m_checkDuringBuild = false;
    bool m_eagerQueued = false;
    bool m_disposeQueued = false;
    bool m_disposing = false;
    quint64 m_buildId = 0;
    quint64 m_liveBuild = 0; // the build whose callbacks, listens and links are attached
    quint64 m_sequence = 0;
    std::vector<ProviderElementBase *> m_dependencies;
    std::vector<DependencyEdge> m_dependents;
    std::vector<std::shared_ptr<ListenerBase>> m_listeners;
    std::vector<std::function<void()>> m_disposeCallbacks;
    std::vector<ProviderSubscription> m_ownedSubscriptions;
    std::vector<std::shared_ptr<KeepAliveState>> m_keepAlive;
    std::function<void()> m_unregister;
};

// Registry access for the descriptors' lookups (implemented by ProviderContainer).
class FamilyTableBase {
public:
    virtual ~FamilyTableBase() = default;
    [[nodiscard]] virtual std::vector<ProviderElementBase *> members() const = 0;
};

[[nodiscard]] ProviderElementBase *findElement(ProviderContainer &container, const void *key);
void insertElement(ProviderContainer &container, const void *key, std::shared_ptr<ProviderElementBase> element);
[[nodiscard]] FamilyTableBase *findFamilyTable(ProviderContainer &container, const void *family);
FamilyTableBase &insertFamilyTable(
    ProviderContainer &container, const void *family, std::unique_ptr<FamilyTableBase> table);
void adoptFamilyElement(ProviderContainer &container, ProviderElementBase &element, std::function<void()> unregister);
[[nodiscard]] std::shared_ptr<const void> findOverride(ProviderContainer &container, const void *target);
void invalidateFamily(ProviderContainer &container, const void *family);

// One warning line of key=value pairs for a failure inside a provider callback.
void logFailure(const std::string &provider, const char *event, std::exception_ptr error);

} // namespace detail
