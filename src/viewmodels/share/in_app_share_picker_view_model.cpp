/*
 * Lets a user send one link to a chat or a friend, and keeps the picker in step with the session
 * and the recipient lists. Changes in the watched providers lead to a full rebuild of both tabs
 * from the container's current values. A tap runs as a single action: confirm, check the session
 * again, send, then turn the outcome into a toast, a close or a remembered recipient. The
 * confirming and sending flags hold off further taps and reloads meanwhile.
 */
#include "viewmodels/share/in_app_share_picker_view_model.h"

#include "api/chat/chat_group_repository_providers.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/notifier_provider.h"
#include "providers/provider_container.h"
#include "services/share/in_app_share_providers.h"
#include "services/share/in_app_share_sender.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/messages/user_display_names.h"
#include "viewmodels/messages/im_conversation_view_model.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/share/share_recipient_providers.h"
#include "viewmodels/share/share_recipient_search.h"

#include <QPointer>

InAppSharePickerViewModel::InAppSharePickerViewModel(ProviderContainer &container, ShareLink link, QObject *parent)
    : ScreenStateHolder(InAppSharePickerState {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
    , m_link(std::move(link))
    , m_identity(container.read(sessionIdentityProvider))
{
    // The changed value is ignored: refresh() reads the sources anew, so it does not matter which
    // of them fired.
    const auto redraw = [this](const auto &) { refresh(); };
    m_container.listen(this, shareChatRecipientsProvider, redraw);
    m_container.listen(this, shareFriendRecipientsProvider, redraw);
    m_container.listen(this, userDisplayNamesProvider, redraw);
    m_container.listen(this, sessionStoreProvider, redraw);
    m_container.listen(this, sessionTerminationBarrierProvider, redraw);
    m_container.listen(this, sessionIdentityProvider, [this](const SessionIdentity &identity) {
        // Compared with the identity read at construction, and signalled before the redraw so that
        // an open dialog can close.
        if (identity != m_identity && state().confirming)
            Q_EMIT confirmationWithdrawn();
        refresh();
    });
    // Until this call the state has its defaults: current is true and both tabs are loading.
    refresh();
}

bool InAppSharePickerViewModel::isCurrent() const
{
    // Reads the live providers, not state().current, which is only as fresh as the last refresh.
    return m_container.read(sessionIdentityProvider) == m_identity
        && m_container.read(sessionStoreProvider.notifier())->state().isAuthenticated()
        && !m_container.read(sessionTerminationBarrierProvider.notifier())->isRaised();
}

void InAppSharePickerViewModel::update(const std::function<void(InAppSharePickerState &)> &change)
{
    InAppSharePickerState next = state();
    change(next);
    setState(std::move(next));
}

void InAppSharePickerViewModel::refresh()
{
    update([this](InAppSharePickerState &s) {
        s.current = isCurrent();
        s.chats = tab(false);
        s.friends = tab(true);
    });
}

void InAppSharePickerViewModel::setSearch(const QString &text)
{
    if (text == state().search)
        return;
    // The text must be in the state first, since tab() takes its query from there.
    update([&text](InAppSharePickerState &s) { s.search = text; });
    refresh();
}

QString InAppSharePickerViewModel::nameOf(const ChatShareRecipient &recipient) const
{
    // Groups keep their own title; for a person the title goes in together with both ids, so that
    // a display name can take its place.
    if (recipient.key.kind != ImConversationKind::C2c)
        return recipient.title;
    UserDisplayNameArgs person;
    person.imUserId = recipient.key.targetId;
    person.userId = recipient.friendUserId;
    return m_container.read(userDisplayNamesProvider).resolve(recipient.title, person);
}

ShareRecipientTabState InAppSharePickerViewModel::tab(bool friends) const
{
    const AsyncValue<QList<ChatShareRecipient>> source
        = m_container.read(friends ? shareFriendRecipientsProvider : shareChatRecipientsProvider);
    ShareRecipientTabState shown;
    // Loading is tested before the error, so a source that reports both shows as loading.
    if (source.isLoading())
        return shown;
    if (source.hasError()) {
        shown.phase = ShareRecipientTabState::Phase::error;
        return shown;
    }
    shown.phase = ShareRecipientTabState::Phase::ready;
    const QString query = ShareRecipientSearch::query(state().search);
    for (const ChatShareRecipient &recipient : source.value()) {
        if (ShareRecipientSearch::matches(recipient, query))
            shown.entries.append({ recipient, nameOf(recipient) });
    }
    // Goes by the query, not the raw text: if query() leaves nothing of the text, the tab counts
    // as unsearched.
    shown.emptyText = !query.isEmpty() ? QStringLiteral("没有找到匹配的聊天或好友")
        : friends                      ? QStringLiteral("暂无可发送的好友")
                                       : QStringLiteral("暂无聊天，可从好友中选择");
    return shown;
}

QCoro::Task<void> InAppSharePickerViewModel::select(ChatShareRecipient recipient, Confirm confirm)
{
    // An empty confirm is refused here, as calling an empty std::function throws.
    if (!state().interactive() || !isCurrent() || !recipient.isValid() || !confirm)
        co_return;
    auto running = runAction([this, recipient = std::move(recipient), confirm = std::move(confirm)](
                                 ScreenAction &action) { return selectBody(action, recipient, confirm); });
    (void)co_await std::move(running);
}

QCoro::Task<void> InAppSharePickerViewModel::selectBody(
    ScreenAction &action, ChatShareRecipient recipient, Confirm confirm)
{
    // The holder may be destroyed during either wait below, so self is tested after each one
    // before a member is touched.
    QPointer<InAppSharePickerViewModel> self(this);
    update([](InAppSharePickerState &s) { s.confirming = true; });
    auto asking = confirm(nameOf(recipient));
    const bool yes = co_await std::move(asking);
    if (!self)
        co_return;
    // Cleared before the answer is looked at, so a no or a lost session also ends the confirming
    // state.
    update([](InAppSharePickerState &s) { s.confirming = false; });
    if (!yes || !isCurrent())
        co_return;

    update([](InAppSharePickerState &s) { s.sending = true; });
    const std::shared_ptr<InAppShareSender> sender = m_container.read(inAppShareSenderProvider);
    // Gives the sender a check it can call; the check turns false once the holder is gone or the
    // session no longer holds.
    auto sending = sender->send([self] { return self && self->isCurrent(); }, m_link, recipient);
    const ChatShareSendResult result = co_await std::move(sending);
    if (!self)
        co_return;
    update([](InAppSharePickerState &s) { s.sending = false; });
    // Done before the early return, so that a lost session still shows in the state.
    refresh();
    if (!isCurrent() || !action.current())
        co_return; // the body reads "登录状态已变化，请返回重试"; no toast
    switch (result.state) {
    case ChatShareSendState::sent:
        Q_EMIT toastRequested(result.message, ToastKind::success);
        Q_EMIT finished();
        break;
    case ChatShareSendState::failed:
        Q_EMIT toastRequested(result.message, ToastKind::error);
        break;
    case ChatShareSendState::unknown:
        // No toast and no finished(): the picker stays open, and unknownChatLocation() now has a
        // recipient to lead to.
        update([&recipient](InAppSharePickerState &s) { s.unknownRecipient = recipient; });
        break;
    case ChatShareSendState::sessionChanged:
        break;
    }
}

void InAppSharePickerViewModel::showActionError(const QString &message)
{
    Q_EMIT toastRequested(message, ToastKind::error);
}

void InAppSharePickerViewModel::retry(bool friends)
{
    if (!state().interactive())
        return;
    // Friends are reloaded by declaring the list stale on the change bus, chats by a direct
    // refresh of the conversations.
    if (friends) {
        StaleChange::publish(*m_container.read(entityChangeBusProvider), kFriendListKind);
        return;
    }
    const auto controller = m_container.read(imConversationsProvider.notifier());
    fireAndForget(controller->refresh());
}

void InAppSharePickerViewModel::reloadGroups()
{
    if (state().interactive())
        StaleChange::publish(*m_container.read(entityChangeBusProvider), kChatGroupProfilesKind);
}

std::optional<QString> InAppSharePickerViewModel::unknownChatLocation() const
{
    if (!state().unknownRecipient || !isCurrent())
        return std::nullopt;
    const ChatShareRecipient &recipient = *state().unknownRecipient;
    const std::optional<QString> avatar
        = recipient.avatarUrl.isEmpty() ? std::nullopt : std::optional<QString>(recipient.avatarUrl);
    // A group without a groupId gets 0 in its path; an empty avatar URL was turned into none
    // above.
    return recipient.key.kind == ImConversationKind::C2c
        ? AppRoutes::c2cConversationPath(recipient.key.targetId, recipient.title, avatar)
        : AppRoutes::groupConversationPath(
              recipient.key.targetId, recipient.groupId.value_or(0), recipient.title, avatar);
}
