/*
 * Tells the work of one conversation screen whether it may still go on, and hands it the clock,
 * the chat client and the navigation. The checks read the session, the C2C guard and the group
 * access from the container anew on each call, so an answer holds only until the next wait.
 * attach() must come first, because currentSessionScope() compares against the identity fixed
 * there. The generation and scope checks build on that one method, and the require methods turn a
 * failed check into an exception.
 */
#include "viewmodels/messages/conversation_page_context.h"

#include "models/im/im_client_exception.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/chat_cache/chat_read_cache_providers.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "stores/groups/group_access_providers.h"
#include "stores/messages/c2c_guard_providers.h"
#include "utils/clock.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <utility>

namespace {

// Session change, closed chat and unsynchronised guard all fail with the same kind, so a caller
// can tell them apart only by the text.
[[noreturn]] void throwScopeFailure(const QString &text)
{
    throw ImClientException(text, std::nullopt, ImFailureKind::Unknown);
}

} // namespace

ConversationPageContext::ConversationPageContext(ProviderContainer &container, ConversationPageArgs args, Clock &clock)
    : m_container(container)
    , m_args(std::move(args))
    , m_clock(clock)
{
}

ConversationPageContext::~ConversationPageContext() = default;

Instant ConversationPageContext::now() const
{
    return m_clock.now();
}

void ConversationPageContext::attach()
{
    m_attached = true;
    m_pageIdentity = m_container.read(sessionIdentityProvider);
}

SessionIdentity ConversationPageContext::sessionIdentity() const
{
    return m_container.read(sessionIdentityProvider);
}

// The page identity stays as it was, but currentSessionScope() answers none from here on, so work
// that is still waiting fails its next scope check.
void ConversationPageContext::detach()
{
    m_attached = false;
}

std::optional<ConversationPageSessionScope> ConversationPageContext::currentSessionScope() const
{
    if (!m_attached)
        return std::nullopt;
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    if (!(identity == m_pageIdentity))
        return std::nullopt;
    const SessionState session = m_container.read(sessionStoreProvider);
    if (!session.isAuthenticated())
        return std::nullopt;
    // A user id stored as " 42 " becomes "42", so surrounding spaces cannot make two scopes of one
    // account differ.
    return ConversationPageSessionScope { session.userId.value_or(QString()).trimmed(), session.generation };
}

std::optional<qint64> ConversationPageContext::currentSessionGeneration() const
{
    const auto scope = currentSessionScope();
    if (!scope)
        return std::nullopt;
    return scope->generation;
}

bool ConversationPageContext::isCurrentSessionScope(const ConversationPageSessionScope &scope) const
{
    const auto current = currentSessionScope();
    return current && *current == scope;
}

void ConversationPageContext::requireCurrentSessionGeneration(qint64 generation) const
{
    // An absent generation equals no number, so a detached or signed-out screen throws here too,
    // not only one whose generation moved on from, say, 3 to 4.
    if (currentSessionGeneration() != generation)
        throwScopeFailure(ConversationPageTexts::kSessionChanged);
}

void ConversationPageContext::requireCurrentSessionScope(
    const ConversationPageSessionScope &scope, bool requireActiveC2c) const
{
    if (!isCurrentSessionScope(scope))
        throwScopeFailure(ConversationPageTexts::kSessionChanged);
    // The parameter hides the method of the same name, so the call needs this->.
    if (requireActiveC2c)
        this->requireActiveC2c();
}

void ConversationPageContext::requireActiveC2c() const
{
    if (const GroupAccessEndRef end = groupAccessEnd())
        throwScopeFailure(end->dissolved ? ConversationPageTexts::kGroupDissolved : ConversationPageTexts::kGroupLeft);
    // An ended group has thrown above; the C2C guard does not apply to the others.
    if (isGroup())
        return;
    // Both the page's own flag and the shared readiness must hold. This comes before the ended
    // check, so a terminated chat with an unsynchronised guard reports the missing
    // synchronisation.
    if (!m_c2cGuardSynced || !guardSyncReady())
        throwScopeFailure(ConversationPageTexts::kGuardNotSynced);
    if (isC2cTerminated())
        throwScopeFailure(ConversationPageTexts::kC2cEnded);
}

bool ConversationPageContext::guardSyncReady() const
{
    return m_container.read(c2cGuardSyncReadyProvider);
}

bool ConversationPageContext::isC2cTerminated() const
{
    if (isGroup())
        return false;
    // Either source is enough to end the chat: a guard snapshot that refuses to open it, or the
    // peer's id in the terminated set.
    if (!m_container.read(c2cGuardSnapshotProvider).canOpen(m_args.conversation))
        return true;
    return m_container.read(c2cTerminatedPeersProvider).contains(m_args.conversation.targetId);
}

bool ConversationPageContext::isC2cBlocked() const
{
    if (isGroup())
        return false;
    // Not knowing counts as blocked here but not in isC2cTerminated(), so an unsynchronised guard
    // holds back new messages without making conversationClosed() true.
    if (!m_c2cGuardSynced || !guardSyncReady())
        return true;
    return isC2cTerminated();
}

GroupAccessEndRef ConversationPageContext::groupAccessEnd() const
{
    if (!isGroup())
        return nullptr;
    return m_container.read(groupAccessProvider).entry(m_args.conversation.targetId.trimmed());
}

bool ConversationPageContext::conversationClosed() const
{
    // At most one side can be true: the first is false on group pages, and the second is null on
    // one-to-one pages.
    return isC2cTerminated() || groupAccessEnd() != nullptr;
}

bool ConversationPageContext::usesReadCache() const
{
    const std::shared_ptr<ChatReadCache> cache = m_container.read(chatReadCacheProvider);
    return cache && cache->isEnabled() && cache->isAvailable();
}

std::optional<qint64> ConversationPageContext::currentUserId() const
{
    const SessionState session = m_container.read(sessionStoreProvider);
    const QString text = session.userId.value_or(QString()).trimmed();
    bool ok = false;
    // "42" gives 42, while empty text, "a42" or a number beyond 64 bits clears ok and gives none.
    // Zero and negative numbers pass as they are.
    const qint64 id = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

std::shared_ptr<ImChatClient> ConversationPageContext::chatClient() const
{
    return m_container.read(imChatClientProvider);
}

std::shared_ptr<ImConnectionController> ConversationPageContext::connection() const
{
    return m_container.read(imConnectionStateProvider.notifier());
}

QCoro::Task<void> ConversationPageContext::ensureConnected() const
{
    // Held for the whole wait: a new session's controller replaces the provider's, never this one.
    const std::shared_ptr<ImConnectionController> controller = connection();
    auto connecting = controller->ensureConnected();
    co_await std::move(connecting);
}

void ConversationPageContext::setRouteActions(ConversationRouteActions actions)
{
    m_routeActions = std::move(actions);
}

ConversationRouteActions ConversationPageContext::routeActions() const
{
    // Only push is tested and the set is returned unchanged, so whoever hands in actions must fill
    // pop and go as well.
    if (m_routeActions.push)
        return m_routeActions;
    // No navigation was handed in: nothing opens, as with a router that has gone.
    ConversationRouteActions actions;
    actions.push = [](QString) -> QCoro::Task<QVariant> { co_return QVariant(); };
    actions.pop = [] { return false; };
    actions.go = [](QString) {};
    return actions;
}

void ConversationPageContext::toast(const QString &text)
{
    Q_EMIT toastRequested(text);
}

void ConversationPageContext::dismissMessageMenu()
{
    Q_EMIT messageMenuDismissRequested();
}
