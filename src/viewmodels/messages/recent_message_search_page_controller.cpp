#include "viewmodels/messages/recent_message_search_page_controller.h"

#include "async/fire_and_forget.h"
#include "managers/qn_current_user_controller.h"
#include "managers/qn_user_providers.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_history_page.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/notifier_provider.h"
#include "providers/provider_container.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "stores/messages/c2c_guard_providers.h"
#include "stores/messages/c2c_guard_snapshot.h"
#include "viewmodels/messages/recent_message_search_page_text.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <chrono>

namespace {

ImClientException searchFailure(const QString &message)
{
    return ImClientException(message, std::nullopt, ImFailureKind::Unknown);
}

} // namespace

RecentMessageSearchPageController::RecentMessageSearchPageController(
    ProviderContainer &container, ImConversationKey key, QObject *parent)
    // A failed load may be tried again at once.
    : ScreenStateHolder(RecentMessageSearchState {}, {}, std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
    , m_key(std::move(key))
    , m_identity(container.read(sessionIdentityProvider))
{
    if (const std::optional<QNUser> user = m_container.read(qnCurrentUserProvider))
        m_currentUserId = user->id;
    // The search belongs to the session it opened in, not to the one its load started under.
    setActionScope([this]() -> std::function<bool()> { return [this] { return isCurrent(); }; });
    const auto follow = [this](const auto &) {
        dropWhenNotCurrent();
        // The guard's answers changed: the results are worked out again.
        Q_EMIT stateChanged();
    };
    m_container.listen(this, sessionIdentityProvider, follow);
    m_container.listen(this, sessionTerminationBarrierProvider, follow);
    m_container.listen(this, c2cGuardSyncReadyProvider, follow);
    m_container.listen(this, c2cGuardSnapshotProvider, follow);
    m_container.listen(this, c2cTerminatedPeersProvider, follow);
}

RecentMessageSearchPageController::~RecentMessageSearchPageController() = default;

bool RecentMessageSearchPageController::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity
        && !m_container.read(sessionTerminationBarrierProvider.notifier())->isRaised();
}

template<class F> void RecentMessageSearchPageController::update(F change)
{
    RecentMessageSearchState next = state();
    change(next);
    setState(std::move(next));
}

void RecentMessageSearchPageController::dropWhenNotCurrent()
{
    if (isCurrent() || (state().messages.isEmpty() && !state().hasMore))
        return;
    update([](RecentMessageSearchState &s) {
        s.messages.clear();
        s.hasMore = false;
    });
}

void RecentMessageSearchPageController::showActionError(const QString &)
{
}

bool RecentMessageSearchPageController::guardAllows(const ImMessage &message) const
{
    if (message.conversationKey.kind != ImConversationKind::C2c)
        return true;
    if (!m_container.read(c2cGuardSyncReadyProvider))
        return false;
    const C2cGuardSnapshot snapshot = m_container.read(c2cGuardSnapshotProvider);
    if (!snapshot.permits(message.conversationKey, message.sentAt))
        return false;
    return !m_container.read(c2cTerminatedPeersProvider).contains(message.conversationKey.targetId);
}

bool RecentMessageSearchPageController::matchesFilter(const ImMessage &message) const
{
    switch (state().filter) {
    case RecentMessageSearchFilter::all:
        return true;
    case RecentMessageSearchFilter::image:
        return message.kind == ImMessageKind::Image && message.image && !message.image->displayUrl().isEmpty();
    case RecentMessageSearchFilter::file:
        return message.kind == ImMessageKind::File;
    }
    return false;
}

QList<ImMessage> RecentMessageSearchPageController::results(const QString &keyword) const
{
    QList<ImMessage> shown;
    const QString key = RecentMessageSearchText::keyword(keyword);
    if (m_key.kind == ImConversationKind::C2c && !m_container.read(c2cGuardSyncReadyProvider))
        return shown;
    if (key.isEmpty() && state().filter == RecentMessageSearchFilter::all)
        return shown;
    const bool byKeyword = state().filter != RecentMessageSearchFilter::image && !key.isEmpty();
    for (const ImMessage &message : state().messages) {
        if (!guardAllows(message) || message.visibility != ImMessageVisibility::Normal || !matchesFilter(message))
            continue;
        if (byKeyword && !RecentMessageSearchText::searchableText(message).toLower().contains(key))
            continue;
        shown.append(message);
    }
    return shown;
}

void RecentMessageSearchPageController::selectFilter(RecentMessageSearchFilter filter, const QString &keyword)
{
    update([filter](RecentMessageSearchState &s) { s.filter = filter; });
    if (filter != RecentMessageSearchFilter::all && results(keyword).isEmpty())
        fireAndForget(load());
}

QCoro::Task<void> RecentMessageSearchPageController::load()
{
    if (!isCurrent() || state().loading || !state().hasMore)
        co_return;
    auto running = runAction([this](ScreenAction &action) { return loadBody(action); },
        [this](const ScreenActionFailure &failure) {
            update([&failure](RecentMessageSearchState &s) { s.error = failure.error; });
        });
    (void)co_await std::move(running);
}

QCoro::Task<void> RecentMessageSearchPageController::loadBody(ScreenAction &action)
{
    update([](RecentMessageSearchState &s) {
        s.loading = true;
        s.error = nullptr;
    });
    QPointer<RecentMessageSearchPageController> self(this);
    const auto finish = [self] {
        if (self)
            self->update([](RecentMessageSearchState &s) { s.loading = false; });
    };
    try {
        auto loading = loadPages(action);
        co_await std::move(loading);
    } catch (...) {
        // Also when the session ended meanwhile; the failure of the current session is kept by load().
        finish();
        throw;
    }
    finish();
}

QCoro::Task<void> RecentMessageSearchPageController::loadPages(ScreenAction &action)
{
    if (m_key.kind == ImConversationKind::C2c) {
        if (!m_container.read(c2cGuardSyncReadyProvider))
            throw searchFailure(kGuardNotSyncedText);
        if (!isCurrent())
            co_return;
        if (!m_container.read(c2cGuardSnapshotProvider).canOpen(m_key))
            throw searchFailure(kEndedText);
    }
    for (int page = 0; page < kPagesPerLoad; ++page) {
        const std::optional<QString> before = state().nextBeforeMessageId;
        const std::shared_ptr<ImConnectionController> connection = m_container.read(imConnectionStateProvider.notifier());
        ProviderContainer *container = &m_container;
        const ImConversationKey key = m_key;
        std::function<QCoro::Task<ImHistoryPage>()> operation = [container, key, before]() {
            return container->read(imChatClientProvider)->loadHistoryPage(key, before);
        };
        auto reading = connection->readWhenConnected<ImHistoryPage>(std::move(operation));
        const ImHistoryPage history = co_await action.wait(std::move(reading));
        if (history.nextBeforeMessageId && history.nextBeforeMessageId == before)
            throw searchFailure(kStuckPagingText);

        QHash<QString, ImMessage> byId;
        for (const ImMessage &message : state().messages)
            byId.insert(message.id, message);
        bool pageMatched = false;
        for (const ImMessage &message : history.messages) {
            if (message.conversationKey != m_key)
                continue;
            byId.insert(message.id, message);
            pageMatched = pageMatched || (message.visibility == ImMessageVisibility::Normal && matchesFilter(message));
        }
        QList<ImMessage> merged = byId.values();
        std::stable_sort(merged.begin(), merged.end(),
            [](const ImMessage &a, const ImMessage &b) { return a.sentAt != b.sentAt ? b.sentAt < a.sentAt : b.id < a.id; });
        update([&merged, &history](RecentMessageSearchState &s) {
            s.messages = std::move(merged);
            s.nextBeforeMessageId = history.nextBeforeMessageId;
            s.hasMore = history.nextBeforeMessageId.has_value();
        });
        if (!state().hasMore || state().filter == RecentMessageSearchFilter::all || pageMatched)
            co_return;
    }
}
