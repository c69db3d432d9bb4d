/*
 * Loads and verifies the group behind a conversation, then derives from its detail what the viewer
 * may do: role, pin rights and whether input is blocked. A load returns a context that the page
 * passes to finishGroupLoad, which starts the profile and pin work and arms the timers. A context
 * without detail on a group page means a fresh creation receipt stood in for the check, and a
 * timer asks again once that ends. Coroutines recheck the holder and the session after waiting,
 * since either may have changed meanwhile.
 */
#include "viewmodels/messages/conversation_group_context_holder.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "models/im/im_client_exception.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/groups/group_access_providers.h"
#include "stores/groups/group_access_store.h"
#include "stores/groups/group_override_providers.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

// Added to both timers, because the cast to milliseconds rounds down: with 1500.7 ms left the
// timer runs 1600 ms, not 1500, and so does not fire just before the limit.
constexpr std::chrono::milliseconds kMuteExpirySlack { 100 };

ImClientException groupContextFailure(const QString &message)
{
    return ImClientException(message, std::nullopt, ImFailureKind::Unknown);
}

// The end must not be null; callers test it before asking for the text.
QString accessEndText(const GroupAccessEndRef &end)
{
    return end->dissolved ? ConversationPageTexts::kGroupDissolved : ConversationPageTexts::kGroupLeft;
}

} // namespace

ConversationGroupContextHolder::ConversationGroupContextHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline)
    : ConversationSectionHolder(ConversationGroupContextState {}, context)
    , m_timeline(timeline)
{
}

ConversationGroupContextHolder::~ConversationGroupContextHolder() = default;

// An empty context means there was nothing to verify or a receipt vouched for the group. Every
// refusal is thrown as an ImClientException with a text for the user, while a failure of the fetch
// itself passes through unchanged.
QCoro::Task<ConversationGroupContext> ConversationGroupContextHolder::loadGroupContext(bool forceVerify)
{
    const ConversationPageArgs &args = m_context.args();
    if (!m_context.isGroup())
        co_return ConversationGroupContext {};
    if (!args.chatGroupId || *args.chatGroupId < 1)
        throw groupContextFailure(ConversationPageTexts::kGroupEntryIncomplete);
    const qint64 chatGroupId = *args.chatGroupId;
    // A group this user has just created may not be known to the group service yet: trusted for a while as it is.
    if (!forceVerify && hasFreshCreatedGroupReceipt(chatGroupId))
        co_return ConversationGroupContext {};

    const QPointer<ConversationGroupContextHolder> self(this);
    ProviderContainer &container = m_context.container();
    // Trimmed here and again on the fetched detail, so stray spaces around either id do not make a
    // valid group fail the comparison.
    const QString imGroupId = args.conversation.targetId.trimmed();
    const SessionIdentity identity = container.read(sessionIdentityProvider);
    // Taken before the fetch, so that confirm receives the access end known when the request began
    // and not one that arrived while it ran.
    const GroupAccessEndRef previousEnd = m_context.groupAccessEnd();
    const std::shared_ptr<ChatGroupRepository> repository = container.read(chatGroupRepositoryProvider);
    // The offline page cache, whose read gate a failed fetch would withdraw, is switched off in this build.
    auto fetching = repository->fetchDetail(chatGroupId, imGroupId);
    const ChatGroupDetail detail = co_await std::move(fetching);
    // The holder is tested first because the other two conditions need it or its context. The
    // identity comparison then rejects a reply fetched for another session.
    if (!self || !m_context.isAttached() || !(container.read(sessionIdentityProvider) == identity))
        throw groupContextFailure(ConversationPageTexts::kSessionChanged);

    const std::shared_ptr<GroupAccessStore> access = container.read(groupAccessProvider.notifier());
    // The route's two ids must name the same group, and the viewer must be an active member who may enter.
    const bool verified = detail.id == chatGroupId && detail.providerGroupId.value_or(QString()).trimmed() == imGroupId
        && access->confirm(detail, previousEnd) && isVerifiedGroupDetail(detail, chatGroupId);
    if (!verified) {
        // A recorded end gives the more exact reason, left or dissolved; without one the group is
        // reported as unavailable.
        if (const GroupAccessEndRef end = m_context.groupAccessEnd())
            throw groupContextFailure(accessEndText(end));
        throw groupContextFailure(ConversationPageTexts::kGroupUnavailable);
    }
    container.read(chatGroupTitleOverridesProvider.notifier())->cache(detail);
    // Session and access are checked once more after the store calls above, so a context is not
    // returned for a membership that has ended by now.
    if (!m_context.isAttached() || m_context.currentSessionGeneration() != identity.generation)
        throw groupContextFailure(ConversationPageTexts::kSessionChanged);
    if (const GroupAccessEndRef end = m_context.groupAccessEnd())
        throw groupContextFailure(accessEndText(end));
    co_return ConversationGroupContext { detail };
}

bool ConversationGroupContextHolder::isVerifiedGroupDetail(const ChatGroupDetail &detail, qint64 chatGroupId) const
{
    const QString imGroupId = detail.providerGroupId.value_or(QString()).trimmed();
    // The test for an empty id is needed: a detail without a provider id and a conversation with a
    // blank target would otherwise count as a match.
    return detail.id == chatGroupId && detail.canEnterChat && detail.isActive() && detail.isJoined()
        && !imGroupId.isEmpty() && imGroupId == m_context.conversation().targetId.trimmed();
}

// A receipt counts only for the signed-in session and user it matches, for this group and target,
// and at the present time. The answer can therefore turn false between two calls.
bool ConversationGroupContextHolder::hasFreshCreatedGroupReceipt(qint64 chatGroupId) const
{
    const ConversationPageArgs &args = m_context.args();
    if (!args.createdGroupReceipt)
        return false;
    const SessionState session = m_context.container().read(sessionStoreProvider);
    if (!session.isAuthenticated())
        return false;
    return args.createdGroupReceipt->matches(session.generation, session.userId.value_or(QString()), chatGroupId,
        args.conversation.targetId, m_context.now());
}

void ConversationGroupContextHolder::showDetail(const std::optional<ChatGroupDetail> &detail)
{
    update([&detail](ConversationGroupContextState &f) { f.groupDetail = detail; });
}

// A readable role in the loaded detail wins. With no detail, or a role that cannot be parsed, a
// fresh receipt makes the viewer the owner, since the creator owns a new group; otherwise the role
// is unknown.
std::optional<GroupMessageRole> ConversationGroupContextHolder::viewerGroupRole() const
{
    if (state().groupDetail) {
        if (const auto role = GroupMessageRoles::tryParse(state().groupDetail->role))
            return role;
    }
    const std::optional<qint64> &chatGroupId = m_context.args().chatGroupId;
    if (chatGroupId && hasFreshCreatedGroupReceipt(*chatGroupId))
        return GroupMessageRole::owner;
    return std::nullopt;
}

bool ConversationGroupContextHolder::viewerCanManageMessagePins() const
{
    // A missing detail does not refuse by itself: the creator of a new group may manage pins on
    // the strength of the receipt.
    const std::optional<ChatGroupDetail> &detail = state().groupDetail;
    if (detail && (!detail->isActive() || !detail->isJoined()))
        return false;
    if (!m_context.isGroup())
        return false;
    const auto role = viewerGroupRole();
    // An unknown role equals neither value, so it gives false.
    return role == GroupMessageRole::owner || role == GroupMessageRole::admin;
}

QCoro::Task<void> ConversationGroupContextHolder::loadGroupMessageContext(QList<ImMessage> messages, qint64 generation)
{
    // Both start now; the pin refresh swallows its own failures.
    const auto resolveGroupProfiles = m_links.resolveGroupProfiles;
    auto resolving = resolveGroupProfiles(std::move(messages), generation, false);
    const auto refreshGroupMessagePin = m_links.refreshGroupMessagePin;
    auto pinning = refreshGroupMessagePin(generation);
    co_await std::move(resolving);
    co_await std::move(pinning);
}

void ConversationGroupContextHolder::finishGroupLoad(
    const ConversationGroupContext &context, const QList<ImMessage> &loaded, qint64 generation)
{
    if (!m_context.isGroup())
        return;
    fireAndForget(loadGroupMessageContext(loaded, generation));
    // Called without a detail too, because that stops a timer left from an earlier load.
    scheduleMuteExpiry(context.detail);
    if (!context.detail)
        armCreatedGroupCheck();
}

void ConversationGroupContextHolder::armCreatedGroupCheck()
{
    const ConversationPageArgs &args = m_context.args();
    if (!args.chatGroupId || !hasFreshCreatedGroupReceipt(*args.chatGroupId))
        return;
    const Instant trustEnds = args.createdGroupReceipt->createdAt
        + std::chrono::seconds(CreatedGroupConversationReceipt::kFreshSeconds);
    // With 2.5 s of trust left the timer runs 2600 ms. A remainder below zero is raised to zero at
    // the start call, leaving just the slack.
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(trustEnds - m_context.now());
    if (!m_createdGroupCheckTimer) {
        m_createdGroupCheckTimer = m_context.clock().createTimer();
        connect(m_createdGroupCheckTimer.get(), &ClockTimer::timeout, this, [this] {
            // A detail that arrived in the meantime makes the check needless. False keeps a failed
            // background refresh from showing a toast.
            if (m_context.isAttached() && !state().groupDetail)
                fireAndForget(refreshGroupContext(false));
        });
    }
    // Just past the end, so the receipt no longer counts and the load asks the group service.
    m_createdGroupCheckTimer->start(std::max(remaining, std::chrono::milliseconds::zero()) + kMuteExpirySlack, true);
}

bool ConversationGroupContextHolder::createdGroupCheckArmed() const
{
    return m_createdGroupCheckTimer && m_createdGroupCheckTimer->isActive();
}

void ConversationGroupContextHolder::scheduleMuteExpiry(const std::optional<ChatGroupDetail> &detail)
{
    // Stopped before the early returns, so a new detail whose mute was lifted or has run out also
    // cancels the old timer.
    if (m_muteExpiryTimer)
        m_muteExpiryTimer->stop();
    if (!detail || !detail->muteUntil)
        return;
    const Instant now = m_context.now();
    if (*detail->muteUntil <= now)
        return;
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(*detail->muteUntil - now);
    // The timer is created and connected once and then restarted; connecting on each call would
    // redraw several times per expiry.
    if (!m_muteExpiryTimer) {
        m_muteExpiryTimer = m_context.clock().createTimer();
        connect(m_muteExpiryTimer.get(), &ClockTimer::timeout, this, [this] {
            // Nothing changes but the time: the redraw evaluates the input restriction again.
            if (m_context.isAttached())
                update([](ConversationGroupContextState &) {});
        });
    }
    m_muteExpiryTimer->start(remaining + kMuteExpirySlack, true);
}

bool ConversationGroupContextHolder::muteExpiryArmed() const
{
    return m_muteExpiryTimer && m_muteExpiryTimer->isActive();
}

void ConversationGroupContextHolder::stopMuteExpiry()
{
    // Affects the mute timer alone; the check for a newly created group keeps running.
    if (m_muteExpiryTimer)
        m_muteExpiryTimer->stop();
}

QCoro::Task<void> ConversationGroupContextHolder::openGroupSettings()
{
    // An ended membership shows a notice instead of the settings. The flag holds back further
    // notices until accessEndedNoticeClosed() clears it.
    if (const GroupAccessEndRef end = m_context.groupAccessEnd()) {
        if (!state().accessEndedNoticeOpen) {
            update([](ConversationGroupContextState &f) { f.accessEndedNoticeOpen = true; });
            Q_EMIT accessEndedNoticeRequested(accessEndText(end));
        }
        co_return;
    }
    const std::optional<qint64> chatGroupId = m_context.args().chatGroupId;
    if (!chatGroupId || *chatGroupId < 1) {
        m_context.toast(ConversationPageTexts::kGroupSettingsIncomplete);
        co_return;
    }
    // A second tap while the settings are open must not push the route twice.
    if (state().openingGroupSettings)
        co_return;
    const QPointer<ConversationGroupContextHolder> self(this);
    const auto scope = m_context.currentSessionScope();
    update([](ConversationGroupContextState &f) { f.openingGroupSettings = true; });
    // A copy, because pop and go are called on it after the wait.
    const ConversationRouteActions actions = m_context.routeActions();
    QVariant result;
    try {
        auto pushing = actions.push(AppRoutes::chatGroupSettingsPath(*chatGroupId));
        result = co_await std::move(pushing);
    } catch (...) {
        // A refused push leaves the conversation as it was.
    }
    if (!self)
        co_return;
    // Reset before the session check below, which may return; otherwise the settings could not be
    // opened again from this page.
    update([](ConversationGroupContextState &f) { f.openingGroupSettings = false; });
    if (!scope || !m_context.isCurrentSessionScope(*scope))
        co_return;
    // True: the settings ended the user's membership (left or dissolved), so the conversation goes too.
    if (result.metaType() == QMetaType::fromType<bool>() && result.toBool()) {
        // When there is no page to go back to, the message list is opened in place of the
        // conversation.
        if (!actions.pop())
            actions.go(QStringLiteral("/messages"));
        co_return;
    }
    auto refreshing = refreshGroupContextAfterSettings();
    co_await std::move(refreshing);
}

void ConversationGroupContextHolder::accessEndedNoticeClosed()
{
    if (state().accessEndedNoticeOpen)
        update([](ConversationGroupContextState &f) { f.accessEndedNoticeOpen = false; });
}

QCoro::Task<void> ConversationGroupContextHolder::refreshGroupContextAfterSettings()
{
    auto refreshing = refreshGroupContext(true);
    co_await std::move(refreshing);
}

// Failures end here and do not reach the caller; the flag decides whether the user hears of them.
// The detail shown before stays in place when the load fails.
QCoro::Task<void> ConversationGroupContextHolder::refreshGroupContext(bool toastFailure)
{
    const QPointer<ConversationGroupContextHolder> self(this);
    const auto scope = m_context.currentSessionScope();
    try {
        auto loading = loadGroupContext();
        const ConversationGroupContext context = co_await std::move(loading);
        if (!self)
            co_return;
        // Nothing is applied without a detail, or when the session at the start was missing or is
        // no longer current.
        if (scope && m_context.isCurrentSessionScope(*scope) && context.detail) {
            const ChatGroupDetail &detail = *context.detail;
            m_context.container().read(chatGroupTitleOverridesProvider.notifier())->cache(detail);
            showDetail(detail);
            // A blank name leaves the present title as it is.
            if (const QString name = detail.name.trimmed(); !name.isEmpty())
                m_links.showTitle(name);
            scheduleMuteExpiry(detail);
            // Both run detached, so the refresh finishes without waiting for profiles or the pin.
            fireAndForget(m_links.resolveGroupProfiles(m_timeline.state().messages, std::nullopt, true));
            fireAndForget(m_links.refreshGroupMessagePin(std::nullopt));
        }
    } catch (...) {
        // The holder is tested first, since the exception may arrive after it was destroyed.
        if (self && m_context.isAttached() && toastFailure)
            m_context.toast(ConversationPageTexts::kGroupRefreshFailed);
    }
}

std::optional<QString> ConversationGroupContextHolder::groupInputDisabledReason() const
{
    // A recorded end outranks the loaded detail, which may still describe an active membership.
    // Without a detail nothing is blocked.
    if (const GroupAccessEndRef end = m_context.groupAccessEnd())
        return accessEndText(end);
    if (!m_context.isGroup() || !state().groupDetail)
        return std::nullopt;
    return groupInputDisabledReasonFor(*state().groupDetail, m_context.now());
}

// The widest reason is tested first: a dissolved group in which the viewer is also muted reports
// the dissolution. Passing the time in makes the result depend on the arguments alone.
std::optional<QString> ConversationGroupContextHolder::groupInputDisabledReasonFor(
    const ChatGroupDetail &detail, Instant now)
{
    if (detail.status != QStringLiteral("active")) {
        return detail.status == QStringLiteral("dissolved") ? ConversationPageTexts::kGroupDissolvedNoSend
                                                            : ConversationPageTexts::kGroupDisabledNoSend;
    }
    if (detail.membershipStatus != QStringLiteral("active"))
        return ConversationPageTexts::kGroupLeftNoSend;
    // muteUntil is tested too, because the text is built from it.
    if (detail.isViewerMutedAt(now) && detail.muteUntil)
        return ConversationPageTexts::kMutedUntilPrefix + formatMuteUntil(*detail.muteUntil);
    return std::nullopt;
}

QString ConversationGroupContextHolder::formatMuteUntil(Instant time)
{
    // Converted to local time before splitting, as the date can differ from the one in UTC. Parts
    // are padded to two digits: 9 March 2031, 8:05 gives "2031-03-09 08:05".
    const QDateTime local = time.toLocalDateTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(clock.hour(), 2, 10, QLatin1Char('0'))
        .arg(clock.minute(), 2, 10, QLatin1Char('0'));
}
