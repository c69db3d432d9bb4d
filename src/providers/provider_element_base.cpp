/*
 * Implements the untyped side of a provider element, together with the batch guard and failure
 * logging. The element keeps its own lists of listeners, dispose callbacks and keep-alive links,
 * and leaves staleness, edges, queues and disposal to the container. Dropping a listener or
 * closing a link asks the container for a dispose check, because the element may have lost its
 * last user.
 */
#include "providers/provider_element_base.h"

#include "providers/keep_alive_link.h"
#include "providers/provider_container.h"
#include "providers/provider_subscription.h"
#include "utils/startup_record.h"

#include <QLoggingCategory>

#include <algorithm>
#include <exception>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcProviders, "nuvo.providers")

namespace detail {

Batch::Batch(ProviderContainer &container)
    : m_container(container)
{
    // Thrown before the depth is raised: a constructor that throws gets no destructor call, so a
    // later throw would leave the count one too high and block the flush.
    if (container.m_destroying)
        throw std::logic_error("the provider container is being destroyed");
    ++container.m_batchDepth;
}

Batch::~Batch()
{
    // Nested batches share one flush. refresh() holds depth 1 while its invalidate() and read()
    // each go to 2 and back, so the flush waits until refresh() itself ends.
    if (--m_container.m_batchDepth == 0)
        m_container.flush();
}

ProviderElementBase::ProviderElementBase(ProviderContainer &container, std::string name, bool autoDispose)
    : m_container(&container)
    , m_name(std::move(name))
    , m_autoDispose(autoDispose)
{
    StartupRecord::noteProvider(m_name);
}

ProviderElementBase::~ProviderElementBase() = default;

bool ProviderElementBase::acceptsUpdates(quint64 build) const
{
    // Turns away a result from an earlier build, such as build 3 reporting once m_buildId is 4,
    // and any update that arrives during a build or the container's destruction.
    return isMounted(build) && m_status != Status::Building && !m_container->m_destroying;
}

void ProviderElementBase::ensureFresh()
{
    m_container->ensureFresh(*this);
}

void ProviderElementBase::addDependent(
    ProviderElementBase &watcher, DependencyEdge::Kind kind, std::shared_ptr<const ChangeFilterBase> filter)
{
    // Fresh before the edge exists: a rebuild here must not mark the watcher that is reading it.
    m_container->ensureFresh(*this);
    m_container->addEdge(*this, DependencyEdge { &watcher, kind, std::move(filter) });
    // Invalidated again by its own build: the watcher read a value that is about to be replaced.
    if (m_status != Status::Clean && kind != DependencyEdge::Kind::Listen)
        m_container->markCheck(watcher);
}

void ProviderElementBase::addListener(std::shared_ptr<ListenerBase> listener)
{
    m_listeners.push_back(std::move(listener));
    if (m_status != Status::Clean)
        m_container->queueEager(*this); // went stale while it was being built for this listener
}

void ProviderElementBase::removeListener(const ListenerBase *listener)
{
    const auto found = std::find_if(m_listeners.begin(), m_listeners.end(),
        [listener](const auto &candidate) { return candidate.get() == listener; });
    // An unknown or already removed listener is ignored, so removing twice does no harm.
    if (found == m_listeners.end())
        return;
    const auto removed = *found; // may own the callback now running
    m_listeners.erase(found);
    // Calls already queued for this listener check the flag, so it hears nothing more even of a
    // change made before its removal.
    removed->active = false;
    QObject::disconnect(removed->contextConnection);
    m_container->scheduleDisposeCheck(*this);
}

void ProviderElementBase::own(ProviderSubscription subscription)
{
    m_ownedSubscriptions.push_back(std::move(subscription));
}

void ProviderElementBase::addDisposeCallback(std::function<void()> callback)
{
    m_disposeCallbacks.push_back(std::move(callback));
}

KeepAliveLink ProviderElementBase::keepAlive()
{
    auto state = std::make_shared<KeepAliveState>();
    // Weak, so a link that outlives the element does not hold it in memory. The element must
    // already be owned by a shared_ptr, or this pointer stays empty.
    state->element = weak_from_this();
    m_keepAlive.push_back(state);
    return KeepAliveLink(std::move(state));
}

void ProviderElementBase::linkClosed()
{
    // Goes by the flag and not by a particular link, so the closing side must clear `open` before
    // calling this.
    std::erase_if(m_keepAlive, [](const auto &link) { return !link->open; });
    m_container->scheduleDisposeCheck(*this);
}

void ProviderElementBase::invalidate()
{
    m_container->markDirty(*this);
}

bool ProviderElementBase::isUsed() const
{
    // Listen edges sit in m_dependents too and count as use, while a closed link still in the list
    // does not.
    return !m_dependents.empty() || !m_listeners.empty()
        || std::any_of(m_keepAlive.begin(), m_keepAlive.end(), [](const auto &link) { return link->open; });
}

// This and the two forwarders below give ProviderElement<V> access to private container methods;
// the container befriends this base class, and friendship is not inherited.
void ProviderElementBase::markDependentDirty(ProviderElementBase &dependent)
{
    m_container->markDirty(dependent);
}

void ProviderElementBase::enqueue(std::function<void()> task)
{
    m_container->enqueue(std::move(task));
}

void ProviderElementBase::retire(std::shared_ptr<void> value)
{
    m_container->retire(std::move(value));
}

void ProviderElementBase::reportFailure(const char *event, std::exception_ptr error) const
{
    logFailure(m_name, event, std::move(error));
}

void logFailure(const std::string &provider, const char *event, std::exception_ptr error)
{
    QString reason = QStringLiteral("unknown");
    // Rethrowing is the way to reach the message inside an exception_ptr. A null pointer, or an
    // exception not derived from std::exception, keeps the reason "unknown".
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        reason = QString::fromUtf8(failure.what());
    } catch (...) {
    }
    qCWarning(lcProviders).noquote().nospace()
        << "provider=" << QString::fromStdString(provider) << " event=" << event << " reason=" << reason;
}

} // namespace detail
