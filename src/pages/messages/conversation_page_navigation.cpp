/*
 * Leaves the conversation and opens its settings through the router. Every wait here can outlast
 * the page or the session, so the coroutines keep a guarded pointer to the page and test it, and
 * where needed the session scope, before they touch members again. Flags in the frame state drop a
 * second request while the first still runs. For private settings the peer must first be found in
 * the friend list, since the settings path needs the friend's user id.
 */
#include "pages/messages/conversation_page.h"

#include "api/im/friend_summary.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_toast.h"
#include "constants/routes/app_routes.h"
#include "models/common/cursor_page.h"
#include "models/im/im_media_draft.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/messages/c2c_guard_providers.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_load_holder.h"
#include "viewmodels/messages/conversation_media_holder.h"
#include "viewmodels/messages/conversation_page_context.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <qcoro/qcorotimer.h>

namespace {

const QString kConversationMessagesLocation = QStringLiteral("/messages");

} // namespace

QCoro::Task<void> ConversationPage::returnFromConversation()
{
    // A second back request during the wait below ends here, so one gesture cannot pop two pages.
    if (m_state->state().returning)
        co_return;
    const QPointer<ConversationPage> self(this);
    m_state->update([](ConversationPageFrameState &f) { f.returning = true; });
    m_state->dismissConversationInput();
    // The composer drops its focus and panels within the current frame first.
    auto frameEnd = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(frameEnd);
    if (!self)
        co_return;
    const auto clearReturning = [this] { m_state->update([](ConversationPageFrameState &f) { f.returning = false; }); };
    // Another page may have come on top during the wait; popping then would close that page
    // instead of this one.
    if (!m_router || !m_routeCurrent) {
        clearReturning();
        co_return;
    }
    // Router and target are held in locals because members cannot be read once pop has destroyed
    // the page.
    const QPointer<AppRouter> router = m_router;
    const bool toMessages = m_state->isGroup() && m_state->args().returnTarget == GroupConversationReturnTarget::messages;
    // Popping may destroy this page, so the flag is cleared before the navigation.
    clearReturning();
    // With the messages target pop is not even tried. Otherwise the message list is opened only
    // when pop returns false, for example when this page is the first on the stack.
    if (toMessages || !router->pop())
        router->go(kConversationMessagesLocation);
}

QCoro::Task<void> ConversationPage::openPrivateSettings()
{
    const std::optional<ConversationPageSessionScope> scope = m_state->context().currentSessionScope();
    if (!scope || m_state->state().openingPrivateSettings || m_state->isGroup())
        co_return;
    const QPointer<ConversationPage> self(this);
    m_state->update([](ConversationPageFrameState &f) { f.openingPrivateSettings = true; });
    // Both conditions are needed: an ended chat blocks the settings only when the guard's sync is
    // ready. If it is not, the settings open and the guard is synchronized in the background.
    if (m_state->context().isC2cTerminated() && m_container.read(c2cGuardSyncReadyProvider)) {
        NuvoToast::show(this, ConversationPageTexts::kSettingsC2cEnded);
    } else {
        m_state->load().synchronizeC2cGuardInBackground();
        auto navigating = navigatePrivateSettings(*scope);
        co_await std::move(navigating);
    }
    // The flag stays set until the settings close, because the await above includes the pushed
    // page. That navigation can also pop this page, hence the test.
    if (self)
        m_state->update([](ConversationPageFrameState &f) { f.openingPrivateSettings = false; });
}

std::optional<FriendSummary> ConversationPage::findConversationFriend(
    const QList<FriendSummary> &friends, const QString &peerImUserId)
{
    const QString peer = peerImUserId.trimmed();
    for (const FriendSummary &summary : friends) {
        if (summary.imUserId.trimmed() == peer)
            return summary;
    }
    return std::nullopt;
}

QCoro::Task<void> ConversationPage::navigatePrivateSettings(ConversationPageSessionScope scope)
{
    const QPointer<ConversationPage> self(this);
    const QString peer = m_state->conversation().targetId;
    // The friend list is disposed when nobody follows it: it is followed until the settings open.
    ProviderSubscription following
        = m_container.listen(friendsProvider, [](const AsyncValue<CursorPage<FriendSummary>> &) {});
    const AsyncValue<CursorPage<FriendSummary>> held = m_container.read(friendsProvider);
    std::optional<FriendSummary> found;
    if (held.hasValue())
        found = findConversationFriend(held.value().items, peer);
    // Also taken when a held list lacks the peer, so the provider's future gets a chance to
    // deliver a list that has it.
    if (!found) {
        try {
            auto loading = m_container.future(friendsProvider);
            const CursorPage<FriendSummary> friends = co_await std::move(loading);
            if (!self)
                co_return;
            found = findConversationFriend(friends.items, peer);
        } catch (...) {
            // An unknown friend gets the message below.
        }
    }
    following.close();
    // The account may have changed while the list loaded; a friend found for the old session must
    // not be opened in the new one.
    if (!self || !m_state->context().isCurrentSessionScope(scope))
        co_return;
    if (!found || found->userId <= 0) {
        NuvoToast::show(this, ConversationPageTexts::kFriendSettingsUnavailable);
        co_return;
    }
    if (!m_router)
        co_return;
    const std::optional<QString> nickname =
        found->nickname.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(found->nickname);
    // The avatar the conversation loaded comes first; the friend's own is used only when there is
    // none and it is not blank.
    std::optional<QString> avatar = m_state->load().state().avatarUrl;
    if (!avatar && !found->avatarUrl.trimmed().isEmpty())
        avatar = found->avatarUrl;
    const QPointer<AppRouter> router = m_router;
    auto pushing = router->push(AppRoutes::c2cChatSettingsPath(peer, found->userId, nickname, avatar), {});
    const QVariant result = co_await std::move(pushing);
    // The settings page closes with true after the friend was removed or blocked there.
    if (self && router && result.toBool() && m_state->context().isCurrentSessionScope(scope))
        router->pop();
}

QCoro::Task<void> ConversationPage::openGroupSettings()
{
    // The state explains an ended group, opens the settings and leaves or refreshes after them.
    auto opening = m_state->group().openGroupSettings();
    co_await std::move(opening);
}

bool ConversationPage::submitMedia(const ImMediaDraft &draft)
{
    return m_state->media().submitMedia(draft);
}
