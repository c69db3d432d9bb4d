/*
 * Runs the actions of a group's settings page: leaving, dissolving, clearing history, searching
 * messages and reporting. Each one refuses to start while its running flag is up, raises the flag,
 * awaits a callback supplied by the page and lowers the flag if the holder still exists. Leaving
 * and dissolving share endMembership and differ in the call they pass to it. Searching and
 * reporting share one navigation flag, so one of them blocks the other.
 */
#include "viewmodels/messages/chat_group_settings_actions_holder.h"

#include "async/fire_and_forget.h"
#include "platform/crypto/crypto.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "viewmodels/messages/chat_group_settings_view_model.h"
#include "viewmodels/messages/im_conversation_view_model.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

#include <QPointer>

ChatGroupSettingsActionsHolder::ChatGroupSettingsActionsHolder(ChatGroupSettingsContext &context, ChatGroupSettingsViewModel &screen)
    : ChatGroupSettingsSectionHolder(ChatGroupSettingsActionsState {}, context, screen)
{
}

ChatGroupSettingsActionsHolder::~ChatGroupSettingsActionsHolder() = default;

// The flag goes up before the confirmation is shown, so a second tap cannot open another dialog.
// The request itself runs inside the screen's guard, and membershipEnded is emitted only if the
// holder is alive and the session unchanged.
QCoro::Task<void> ChatGroupSettingsActionsHolder::endMembership(Confirm confirm, EndMembership end)
{
    const QPointer<ChatGroupSettingsActionsHolder> self(this);
    setFlag(&ChatGroupSettingsActionsState::membershipExitRunning, true);
    bool confirmed = false;
    // A confirmation that throws counts as declined.
    try {
        confirmed = co_await confirm();
    } catch (...) {
    }
    if (self && confirmed && self->m_context.isCurrent()) {
        const ChatGroupDetail detail = *self->screen().state().detail;
        ProviderContainer *container = &self->m_context.container();
        // Holds the container and a copy of the detail, not this holder, so the request and the
        // refresh after it can finish once the page has closed.
        auto body = [self, container, detail, end]() -> QCoro::Task<void> {
            const std::shared_ptr<ImConversationsController> conversations
                = container->read(imConversationsProvider.notifier());
            auto ending = end(*conversations, detail);
            const bool ended = co_await std::move(ending);
            // An answer after the session changed leaves the page as it is.
            if (!ended)
                co_return;
            // The groups tab and the other screens of the group let go of it, also when this page has closed.
            fireAndForget(
                container->read(chatGroupMembershipRefreshProvider.notifier())->refreshAfterMembershipChange(detail));
            if (self && self->m_context.isCurrent())
                Q_EMIT self->membershipEnded();
        };
        co_await self->screen().guard(std::move(body), std::nullopt);
    }
    if (self)
        self->setFlag(&ChatGroupSettingsActionsState::membershipExitRunning, false);
}

QCoro::Task<void> ChatGroupSettingsActionsHolder::leaveGroup(Confirm confirm)
{
    const ChatGroupSettingsState &group = screen().state();
    if (state().membershipExitRunning || group.busy || !m_context.isCurrent() || !group.detail)
        co_return;
    // An answer of whatever content means the group was left; no answer means the membership is
    // not treated as ended.
    co_await endMembership(std::move(confirm), [](ImConversationsController &conversations, ChatGroupDetail detail) -> QCoro::Task<bool> {
        auto leaving = conversations.leaveGroup(detail);
        const std::optional<Json> answer = co_await std::move(leaving);
        co_return answer.has_value();
    });
}

QCoro::Task<void> ChatGroupSettingsActionsHolder::dissolveGroup(Confirm confirm)
{
    const ChatGroupSettingsState &group = screen().state();
    if (state().membershipExitRunning || group.busy || !m_context.isCurrent() || !group.isOwner())
        co_return;
    // Checked before the confirmation, so the user is not asked about a dissolution that cannot be
    // sent. A missing token and an empty one are treated alike.
    const QString token = group.detail->dissolutionConfirmationToken.value_or(QString());
    if (token.isEmpty()) {
        m_context.toast(kNoDissolutionToken);
        co_return;
    }
    // The token is fixed when the action starts, while the UUID is made when the request runs,
    // after the confirmation, so each confirmed attempt carries its own.
    auto dissolve = [token](ImConversationsController &conversations, ChatGroupDetail detail) -> QCoro::Task<bool> {
        auto dissolving = conversations.dissolveGroup(detail, token, Crypto::uuidV4());
        co_return co_await std::move(dissolving);
    };
    co_await endMembership(std::move(confirm), std::move(dissolve));
}

// A confirmed request ends in the kClearUnsupported toast; declining, or a confirmation that
// throws, ends without one.
QCoro::Task<void> ChatGroupSettingsActionsHolder::clearHistory(Confirm confirm)
{
    const ChatGroupSettingsState &group = screen().state();
    if (state().clearHistoryRunning || group.busy || !m_context.isCurrent() || !group.detail)
        co_return;
    // Without a provider group id the user is told at once and no confirmation opens.
    if (group.detail->providerGroupId.value_or(QString()).isEmpty()) {
        m_context.toast(kChatNotReady);
        co_return;
    }
    const QPointer<ChatGroupSettingsActionsHolder> self(this);
    setFlag(&ChatGroupSettingsActionsState::clearHistoryRunning, true);
    bool confirmed = false;
    try {
        confirmed = co_await confirm();
    } catch (...) {
    }
    if (!self)
        co_return;
    if (confirmed && m_context.isCurrent())
        m_context.toast(kClearUnsupported);
    setFlag(&ChatGroupSettingsActionsState::clearHistoryRunning, false);
}

QCoro::Task<void> ChatGroupSettingsActionsHolder::searchMessages(OpenPage open)
{
    const ChatGroupSettingsState &group = screen().state();
    if (state().navigationRunning || !m_context.isCurrent() || !group.detail)
        co_return;
    if (group.detail->providerGroupId.value_or(QString()).isEmpty()) {
        m_context.toast(kChatNotReady);
        co_return;
    }
    const QPointer<ChatGroupSettingsActionsHolder> self(this);
    setFlag(&ChatGroupSettingsActionsState::navigationRunning, true);
    // An error while opening is swallowed so that the flag below is still lowered; otherwise both
    // navigation actions would stay blocked.
    try {
        co_await open();
    } catch (...) {
    }
    if (self)
        self->setFlag(&ChatGroupSettingsActionsState::navigationRunning, false);
}

// Unlike searching, this needs neither a loaded detail nor a provider group id, so a group can be
// reported while its details are absent.
QCoro::Task<void> ChatGroupSettingsActionsHolder::reportGroup(OpenPage open)
{
    if (state().navigationRunning || !m_context.isCurrent())
        co_return;
    const QPointer<ChatGroupSettingsActionsHolder> self(this);
    setFlag(&ChatGroupSettingsActionsState::navigationRunning, true);
    // Stays false when the page throws, so the success toast appears only after the callback has
    // returned true.
    bool filed = false;
    try {
        filed = co_await open();
    } catch (...) {
    }
    if (!self)
        co_return;
    setFlag(&ChatGroupSettingsActionsState::navigationRunning, false);
    if (filed)
        m_context.toast(kReported, ToastKind::success);
}
