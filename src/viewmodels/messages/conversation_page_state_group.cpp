/*
 * Loads and checks the group behind the page and derives from it the viewer's role, pin rights and
 * mute timer. loadGroupContext is the gate: it returns a detail only if ids, membership and
 * session all hold, returns an empty context where no check is needed, and throws otherwise.
 * openGroupSettings waits for the settings page and then either leaves the conversation or has
 * refreshGroupContextAfterSettings pass through that gate again. Because these are coroutines, the
 * session and the page's existence are checked again after a wait.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "models/im/im_client_exception.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/groups/group_access_providers.h"
#include "stores/groups/group_override_providers.h"
#include "utils/clock.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

#include <utility>

namespace {

// Lets the timer fire a little after the mute ends, so the redraw finds the end time already past.
constexpr std::chrono::milliseconds kMuteExpirySlack { 100 };

ImClientException groupContextFailure(const QString &message)
{
    return ImClientException(message, std::nullopt, ImFailureKind::Unknown);
}

// Needs a reference that has been tested, as it is dereferenced at once.
QString accessEndText(const GroupAccessEndRef &end)
{
    return end->dissolved ? ConversationPageTexts::kGroupDissolved : ConversationPageTexts::kGroupLeft;
}

} // namespace

// An empty context means that nothing was fetched, not that the group failed the check; failures
// are thrown. Setting forceVerify skips the shortcut for a group just created.
QCoro::Task<ConversationGroupContext> ConversationPageState::loadGroupContext(bool forceVerify)
{
    if (!isGroup())
        co_return ConversationGroupContext {};
    // A missing id, zero and negative numbers are turned away before any request is made.
    if (!m_args.chatGroupId || *m_args.chatGroupId < 1)
        throw groupContextFailure(ConversationPageTexts::kGroupEntryIncomplete);
    const qint64 chatGroupId = *m_args.chatGroupId;
    // A group this user has just created may not be known to the group service yet: trusted for a while as it is.
    if (!forceVerify && hasFreshCreatedGroupReceipt(chatGroupId))
        co_return ConversationGroupContext {};

    const QPointer<ConversationPageState> self(this);
    const QString imGroupId = m_args.conversation.targetId.trimmed();
    // Identity and access end are noted before the wait. The identity shows afterwards whether the
    // answer still belongs to the same session, and the earlier end is handed to confirm along
    // with the new detail.
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    const GroupAccessEndRef previousEnd = groupAccessEnd();
    const std::shared_ptr<ChatGroupRepository> repository = m_container.read(chatGroupRepositoryProvider);
    // The offline page cache, whose read gate a failed fetch would withdraw, is switched off in this build.
    auto fetching = repository->fetchDetail(chatGroupId, imGroupId);
    const ChatGroupDetail detail = co_await std::move(fetching);
    // The page pointer is tested first, because the other two conditions read members of the page.
    if (!self || !m_attached || !(m_container.read(sessionIdentityProvider) == identity))
        throw groupContextFailure(ConversationPageTexts::kSessionChanged);

    const std::shared_ptr<GroupAccessStore> access = m_container.read(groupAccessProvider.notifier());
    // The route's two ids must name the same group, and the viewer must be an active member who may enter.
    const bool verified = detail.id == chatGroupId && detail.providerGroupId.value_or(QString()).trimmed() == imGroupId
        && access->confirm(detail, previousEnd) && isVerifiedGroupDetail(detail, chatGroupId);
    if (!verified) {
        // If the store now records an end, the user is told that the group was dissolved or left;
        // otherwise the general text is used.
        if (const GroupAccessEndRef end = groupAccessEnd())
            throw groupContextFailure(accessEndText(end));
        throw groupContextFailure(ConversationPageTexts::kGroupUnavailable);
    }
    m_container.read(chatGroupTitleOverridesProvider.notifier())->cache(detail);
    // Checked once more after the calls into the shared stores, since a change there can reach the
    // page's own listeners.
    if (!m_attached || currentSessionGeneration() != identity.generation)
        throw groupContextFailure(ConversationPageTexts::kSessionChanged);
    if (const GroupAccessEndRef end = groupAccessEnd())
        throw groupContextFailure(accessEndText(end));
    co_return ConversationGroupContext { detail };
}

// An empty provider id is refused outright; otherwise it would equal an empty target id.
bool ConversationPageState::isVerifiedGroupDetail(const ChatGroupDetail &detail, qint64 chatGroupId) const
{
    const QString imGroupId = detail.providerGroupId.value_or(QString()).trimmed();
    return detail.id == chatGroupId && detail.canEnterChat && detail.isActive() && detail.isJoined()
        && !imGroupId.isEmpty() && imGroupId == m_args.conversation.targetId.trimmed();
}

// The receipt has to match the session generation, user, group id and conversation target. The
// current time is passed as well, so its validity can run out.
bool ConversationPageState::hasFreshCreatedGroupReceipt(qint64 chatGroupId) const
{
    if (!m_args.createdGroupReceipt)
        return false;
    const SessionState session = m_container.read(sessionStoreProvider);
    if (!session.isAuthenticated())
        return false;
    return m_args.createdGroupReceipt->matches(session.generation, session.userId.value_or(QString()), chatGroupId,
        m_args.conversation.targetId, m_clock.now());
}

// A role the detail states legibly wins. If there is no detail or its role cannot be parsed, a
// fresh creation receipt makes the viewer the owner.
std::optional<GroupMessageRole> ConversationPageState::viewerGroupRole() const
{
    if (m_fields.groupDetail) {
        if (const auto role = GroupMessageRoles::tryParse(m_fields.groupDetail->role))
            return role;
    }
    if (m_args.chatGroupId && hasFreshCreatedGroupReceipt(*m_args.chatGroupId))
        return GroupMessageRole::owner;
    return std::nullopt;
}

// A loaded detail can withdraw the right even if the role would grant it. An unknown role is an
// empty optional, which equals neither owner nor admin, so the answer is no.
bool ConversationPageState::viewerCanManageMessagePins() const
{
    if (m_fields.groupDetail && (!m_fields.groupDetail->isActive() || !m_fields.groupDetail->isJoined()))
        return false;
    if (!isGroup())
        return false;
    const auto role = viewerGroupRole();
    return role == GroupMessageRole::owner || role == GroupMessageRole::admin;
}

// The list is taken by value because the coroutine may still be running after the caller's list is
// gone.
QCoro::Task<void> ConversationPageState::loadGroupMessageContext(QList<ImMessage> messages, qint64 generation)
{
    // Both start now; the pin refresh swallows its own failures.
    auto resolving = resolveGroupProfiles(std::move(messages), generation);
    auto pinning = refreshGroupMessagePin(generation);
    co_await std::move(resolving);
    co_await std::move(pinning);
}

// Does not wait for the profiles and the pin, so the loaded messages need not be held back for
// them.
void ConversationPageState::finishGroupLoad(
    const ConversationGroupContext &context, const QList<ImMessage> &loaded, qint64 generation)
{
    if (!isGroup())
        return;
    fireAndForget(loadGroupMessageContext(loaded, generation));
    scheduleMuteExpiry(context.detail);
}

// The old timer is stopped before anything is decided, so a detail without a mute, or with one
// already over, leaves none armed.
void ConversationPageState::scheduleMuteExpiry(const std::optional<ChatGroupDetail> &detail)
{
    if (m_muteExpiryTimer)
        m_muteExpiryTimer->stop();
    if (!detail || !detail->muteUntil)
        return;
    const Instant now = m_clock.now();
    if (*detail->muteUntil <= now)
        return;
    // The cast drops fractions of a millisecond, which alone could wake the page too early. With
    // 5000.7 ms left it gives 5000, and the slack makes that 5100.
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(*detail->muteUntil - now);
    // Created and connected once, then reused. Connecting on each call would make one timeout
    // redraw the page several times.
    if (!m_muteExpiryTimer) {
        m_muteExpiryTimer = m_clock.createTimer();
        connect(m_muteExpiryTimer.get(), &ClockTimer::timeout, this, [this] {
            // Nothing changes but the time: the redraw evaluates the input restriction again.
            if (m_attached)
                update([](ConversationPageFields &) {});
        });
    }
    m_muteExpiryTimer->start(remaining + kMuteExpirySlack, true);
}

bool ConversationPageState::muteExpiryArmed() const
{
    return m_muteExpiryTimer && m_muteExpiryTimer->isActive();
}

void ConversationPageState::setRouteActions(ConversationRouteActions actions)
{
    m_routeActions = std::move(actions);
}

ConversationRouteActions ConversationPageState::routeActions() const
{
    if (m_routeActions.push)
        return m_routeActions;
    // No navigation was handed in: nothing opens, as with a router that has gone.
    ConversationRouteActions actions;
    actions.push = [](QString) -> QCoro::Task<QVariant> { co_return QVariant(); };
    actions.pop = [] { return false; };
    actions.go = [](QString) {};
    return actions;
}

QCoro::Task<void> ConversationPageState::openGroupSettings()
{
    if (const GroupAccessEndRef end = groupAccessEnd()) {
        // The flag stays set until accessEndedNoticeClosed, so repeated taps do not stack notices.
        if (!m_fields.accessEndedNoticeOpen) {
            update([](ConversationPageFields &f) { f.accessEndedNoticeOpen = true; });
            Q_EMIT accessEndedNoticeRequested(accessEndText(end));
        }
        co_return;
    }
    if (!m_args.chatGroupId || *m_args.chatGroupId < 1) {
        Q_EMIT toastRequested(ConversationPageTexts::kGroupSettingsIncomplete);
        co_return;
    }
    // A second tap while the settings are open or opening is ignored.
    if (m_fields.openingGroupSettings)
        co_return;
    const QPointer<ConversationPageState> self(this);
    const auto scope = currentSessionScope();
    update([](ConversationPageFields &f) { f.openingGroupSettings = true; });
    // A local copy lives through the wait, even if setRouteActions replaces the member meanwhile.
    const ConversationRouteActions actions = routeActions();
    QVariant result;
    try {
        auto pushing = actions.push(AppRoutes::chatGroupSettingsPath(*m_args.chatGroupId));
        result = co_await std::move(pushing);
    } catch (...) {
        // A refused push leaves the conversation as it was.
    }
    if (!self)
        co_return;
    // Reset before the session is compared; returning first would leave the settings locked for
    // this page.
    update([](ConversationPageFields &f) { f.openingGroupSettings = false; });
    if (!scope || !isCurrentSessionScope(*scope))
        co_return;
    // True: the settings ended the user's membership (left or dissolved), so the conversation goes too.
    if (result.metaType() == QMetaType::fromType<bool>() && result.toBool()) {
        // When there is nothing to go back to, pop returns false and the message list is opened
        // instead.
        if (!actions.pop())
            actions.go(QStringLiteral("/messages"));
        co_return;
    }
    // Reached for any other result, even after a refused push, so the group detail is still
    // brought up to date.
    auto refreshing = refreshGroupContextAfterSettings();
    co_await std::move(refreshing);
}

void ConversationPageState::accessEndedNoticeClosed()
{
    if (m_fields.accessEndedNoticeOpen)
        update([](ConversationPageFields &f) { f.accessEndedNoticeOpen = false; });
}

// A failure ends in a toast and leaves the detail and title as they were. An empty context, as for
// a group just created, changes nothing either.
QCoro::Task<void> ConversationPageState::refreshGroupContextAfterSettings()
{
    const QPointer<ConversationPageState> self(this);
    const auto scope = currentSessionScope();
    try {
        auto loading = loadGroupContext();
        const ConversationGroupContext context = co_await std::move(loading);
        if (!self)
            co_return;
        if (scope && isCurrentSessionScope(*scope) && context.detail) {
            const ChatGroupDetail &detail = *context.detail;
            m_container.read(chatGroupTitleOverridesProvider.notifier())->cache(detail);
            update([&detail](ConversationPageFields &f) {
                f.groupDetail = detail;
                // A blank name keeps the present title.
                if (const QString name = detail.name.trimmed(); !name.isEmpty())
                    f.title = name;
            });
            // The mute may have changed while the settings were open, so the timer is set again
            // from the new detail.
            scheduleMuteExpiry(detail);
            fireAndForget(resolveGroupProfiles(m_fields.messages, std::nullopt, true));
            fireAndForget(refreshGroupMessagePin());
        }
    } catch (...) {
        if (self && m_attached)
            Q_EMIT toastRequested(ConversationPageTexts::kGroupRefreshFailed);
    }
}

// Finishes at once if the provider supplies no synchronize function; otherwise a failure passes on
// to whoever awaits this task.
QCoro::Task<void> ConversationPageState::runC2cGuardSynchronization()
{
    const C2cGuardSynchronize synchronize = m_container.read(c2cGuardSynchronizeProvider);
    if (!synchronize)
        co_return;
    auto synchronizing = synchronize();
    co_await std::move(synchronizing);
}
