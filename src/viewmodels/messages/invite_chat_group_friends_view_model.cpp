/*
 * Loads what an invitation to one chat group needs, keeps the selection within its limits and
 * sends it as a single command. load() fills the bootstrap, without which toggle(),
 * replaceSelection() and submit() do nothing. submit() waits for the exclusion scans, checks the
 * selection against them and only then sends. The idempotency key belongs to a selection: the
 * three editing methods drop it on a change, while a failed request keeps it for the retry.
 * Coroutines hold a QPointer to the object and test it after waiting.
 */
#include "viewmodels/messages/invite_chat_group_friends_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "models/chat/chat_group_creation_bootstrap.h"
#include "models/chat/chat_group_invitation_summary.h"
#include "platform/http/request_ids.h"
#include "services/chat/chat_group_invitation_source.h"
#include "utils/client_error.h"

#include <QPointer>

#include <algorithm>

namespace {

// An exact, case-sensitive match, so an unknown or empty role is in no list.
bool inviteRoleIn(const QString &role, std::initializer_list<const char *> roles)
{
    return std::any_of(roles.begin(), roles.end(), [&role](const char *each) { return role == QLatin1String(each); });
}

} // namespace

// The group and the user's membership must both be active: even an owner cannot invite in an
// inactive group.
bool ChatGroupInviteBootstrapData::canInvite() const
{
    return group.status == QLatin1String("active") && group.membershipStatus == QLatin1String("active")
        && inviteRoleIn(group.role, { "owner", "admin", "member" });
}

bool ChatGroupInviteBootstrapData::canUseManagedGroupSources() const
{
    return canInvite() && inviteRoleIn(group.role, { "owner", "admin" });
}

qint64 ChatGroupInviteBootstrapData::maxSelectionCount() const
{
    // The tightest of three limits. With no per-command limit (100), a maxMemberCount of 500 (499)
    // and 195 of 200 places taken (5), the result is 5. A group over its limit gives a negative
    // number, which becomes 0.
    const qint64 most = std::min({ policy.maxInviteesPerCommand.value_or(100), policy.maxMemberCount - 1,
        group.memberLimit - group.memberCount });
    return std::max<qint64>(0, most);
}

ChatGroupInviteExclusionScope ChatGroupInviteBootstrapData::exclusionScope() const
{
    // Includes the role's rights besides the id, so a user who gains or loses them gets a
    // different scope for the same group.
    return { canUseManagedGroupSources(), group.id };
}

InviteChatGroupFriendsViewModel::Dependencies InviteChatGroupFriendsViewModel::dependenciesFrom(ProviderContainer &container)
{
    // The lambdas keep this pointer and read the providers when called, so the container must
    // outlive the dependencies.
    ProviderContainer *providers = &container;
    Dependencies deps;
    deps.repository = [providers] { return providers->read(chatGroupRepositoryProvider); };
    deps.currentUserId = [providers]() -> std::optional<qint64> {
        QNUserManager *manager = providers->read(qnUserManagerProvider);
        // No manager, no signed-in user and a user without a numeric id all end as nullopt, which
        // load() turns into an error.
        const std::optional<QNUser> user = manager ? manager->currentUser() : std::nullopt;
        return user ? user->numericId() : std::nullopt;
    };
    deps.exclusions = [providers](const ChatGroupInviteExclusionScope &scope) {
        return providers->read(chatGroupInviteExclusionsProvider(scope).notifier()).get();
    };
    deps.membershipChanged = [providers](const ChatGroupDetail &detail) {
        fireAndForget(providers->read(chatGroupMembershipRefreshProvider.notifier())->refreshAfterMembershipChange(detail));
    };
    deps.identity = [providers] { return providers->read(sessionIdentityProvider); };
    return deps;
}

// The base class is initialised before m_deps, so the identity is copied out before the
// dependencies are moved from.
InviteChatGroupFriendsViewModel::InviteChatGroupFriendsViewModel(
    Dependencies dependencies, qint64 chatGroupId, QObject *parent)
    : ScreenStateHolder<InviteChatGroupFriendsState>(
        InviteChatGroupFriendsState {}, dependencies.identity, std::chrono::milliseconds(0), {}, parent)
    , m_deps(std::move(dependencies))
    , m_chatGroupId(chatGroupId)
{
}

InviteChatGroupFriendsViewModel::~InviteChatGroupFriendsViewModel() = default;

void InviteChatGroupFriendsViewModel::showActionError(const QString &message)
{
    toast(message);
}

void InviteChatGroupFriendsViewModel::toast(const QString &message, ToastKind kind) const
{
    // Without a sink the message is dropped.
    if (m_deps.toast)
        m_deps.toast(message, kind);
}

QCoro::Task<void> InviteChatGroupFriendsViewModel::load()
{
    // Starts from a copy of the state, so a reload keeps the selection.
    InviteChatGroupFriendsState loading = state();
    loading.bootstrap = AsyncValue<ChatGroupInviteBootstrapData>::loading();
    setState(loading);
    const QPointer<InviteChatGroupFriendsViewModel> self(this);
    const std::shared_ptr<ChatGroupRepository> repository = m_deps.repository();
    AsyncValue<ChatGroupInviteBootstrapData> outcome;
    try {
        ChatGroupInviteBootstrapData data;
        data.group = co_await repository->fetchDetail(m_chatGroupId);
        // The policy, the user and the managed groups are fetched only for someone who may invite.
        if (data.canInvite()) {
            ChatGroupCreationBootstrap bootstrap = co_await repository->fetchCreationBootstrap();
            // Copied out here because the bootstrap itself is moved into the managed group
            // collection below.
            data.policy = bootstrap.creationPolicy;
            if (!self)
                co_return;
            const std::optional<qint64> userId = m_deps.currentUserId();
            // Caught below like a failed request, so the screen shows a failed load rather than a
            // denial.
            if (!userId)
                throw ClientError::chatShown(ClientError::Kind::State, kNoCurrentUserText);
            data.currentUserId = *userId;
            if (data.canUseManagedGroupSources()) {
                QList<ChatGroupSummary> groups = co_await collectManagedChatGroups(repository, std::move(bootstrap));
                // The group being invited to cannot serve as a source for itself.
                groups.removeIf([this](const ChatGroupSummary &group) { return group.id == m_chatGroupId; });
                data.managedGroups = groups;
            }
        } else {
            // A user who may not invite still gets a value, so the holder reports denied instead
            // of failed.
            data.policy = ChatGroupCreationPolicy::fallback();
        }
        outcome = AsyncValue<ChatGroupInviteBootstrapData>::data(std::move(data));
    } catch (...) {
        outcome = AsyncValue<ChatGroupInviteBootstrapData>::error(std::current_exception());
    }
    if (!self)
        co_return;
    // The state is read again instead of reusing the copy made before the requests, as
    // removeExcluded() can change the selection meanwhile.
    InviteChatGroupFriendsState next = state();
    next.bootstrap = std::move(outcome);
    setState(std::move(next));
}

// Before the bootstrap has a value the user's own id is unknown and only the exclusions are
// returned.
QList<qint64> InviteChatGroupFriendsViewModel::blockedUserIds(const ChatGroupInviteExclusionsState &exclusions) const
{
    QList<qint64> blocked = exclusions.excludedUserIds;
    if (state().bootstrap.hasValue())
        blocked.append(state().bootstrap.value().currentUserId);
    return blocked;
}

void InviteChatGroupFriendsViewModel::toggle(qint64 userId, const ChatGroupInviteExclusionsState &exclusions)
{
    if (!state().bootstrap.hasValue() || state().submitting)
        return;
    InviteChatGroupFriendsState next = state();
    const auto present = std::find_if(next.selection.begin(), next.selection.end(),
        [userId](const ChatGroupInvitee &each) { return each.userId == userId; });
    // Removal comes before the limit and exclusion checks, so a full or since excluded selection
    // can still be reduced.
    if (present != next.selection.end()) {
        next.selection.erase(present);
        next.idempotencyKey.reset();
        setState(std::move(next));
        return;
    }
    const qint64 most = next.bootstrap.value().maxSelectionCount();
    // Tested before adding: with a limit of 3, the third person is accepted and the fourth
    // refused.
    if (next.selection.size() >= most) {
        toast(QStringLiteral("本次最多可邀请 %1 位好友").arg(most));
        return;
    }
    if (blockedUserIds(exclusions).contains(userId)) {
        toast(QStringLiteral("该用户已在群内或已有待处理邀请"));
        return;
    }
    // Toggling always adds with the friend source; the managed group source comes in through
    // replaceSelection().
    next.selection.append(ChatGroupInvitee::friendOf(userId));
    next.idempotencyKey.reset();
    setState(std::move(next));
}

void InviteChatGroupFriendsViewModel::replaceSelection(
    const QList<ChatGroupInvitee> &picked, const ChatGroupInviteExclusionsState &exclusions)
{
    if (!state().bootstrap.hasValue() || state().submitting)
        return;
    const QList<qint64> blocked = blockedUserIds(exclusions);
    // Blocked people are removed before the cut, so they take no places. With a limit of 3 and
    // five distinct picks, one of them blocked, four remain and the first three are kept.
    QList<ChatGroupInvitee> kept = normalizeChatGroupInvitees(picked);
    kept.removeIf([&](const ChatGroupInvitee &each) { return blocked.contains(each.userId); });
    const qint64 most = std::max<qint64>(0, state().bootstrap.value().maxSelectionCount());
    if (kept.size() > most)
        kept.resize(most);
    InviteChatGroupFriendsState next = state();
    next.selection = std::move(kept);
    next.idempotencyKey.reset();
    setState(std::move(next));
}

// Has no guard on submitting, so people found by a scan also leave the selection while submit()
// waits.
void InviteChatGroupFriendsViewModel::removeExcluded(const ChatGroupInviteExclusionsState &exclusions)
{
    InviteChatGroupFriendsState next = state();
    const qsizetype removed = next.selection.removeIf(
        [&exclusions](const ChatGroupInvitee &each) { return exclusions.excludedUserIds.contains(each.userId); });
    // An unchanged selection must keep its key, or a retry after a failed request would count as a
    // new command.
    if (removed == 0)
        return;
    next.idempotencyKey.reset();
    setState(std::move(next));
}

QCoro::Task<void> InviteChatGroupFriendsViewModel::submit()
{
    if (state().submitting || state().selection.isEmpty() || !state().bootstrap.hasValue())
        co_return;
    // Copied because the bootstrap in the state can be replaced while this coroutine is suspended.
    const ChatGroupInviteBootstrapData data = state().bootstrap.value();
    InviteChatGroupFriendsState starting = state();
    // Set before the first wait, so that a second call returns at the check above.
    starting.submitting = true;
    setState(starting);
    const QPointer<InviteChatGroupFriendsViewModel> self(this);
    // Changes just the flag on the state as it is now, so edits made during the waits survive.
    const auto finish = [self] {
        if (!self)
            return;
        InviteChatGroupFriendsState done = self->state();
        done.submitting = false;
        self->setState(std::move(done));
    };

    // Waiting for the scans lets the check below use their results. Without a controller nobody
    // counts as excluded.
    ChatGroupInviteExclusionsController *exclusions = m_deps.exclusions(data.exclusionScope());
    if (exclusions)
        co_await exclusions->scansDone();
    if (!self)
        co_return;
    const QList<qint64> excluded = exclusions ? exclusions->state().excludedUserIds : QList<qint64> {};
    QList<ChatGroupInvitee> candidates;
    // Reads the selection after the wait. People from managed groups pass only if the user's role
    // allows that source.
    for (const ChatGroupInvitee &invitee : state().selection)
        if (invitee.userId != data.currentUserId && !excluded.contains(invitee.userId)
            && (invitee.sourceType == ChatGroupInvitationSourceType::friendOf || data.canUseManagedGroupSources()))
            candidates.append(invitee);
    candidates = normalizeChatGroupInvitees(candidates, true);
    // If anyone was dropped, nothing is sent and the reduced selection is shown for another
    // confirmation. Five selected with one excluded leaves four, and 4 < 5 stops here.
    if (candidates.size() < state().selection.size() || candidates.size() > data.maxSelectionCount()) {
        InviteChatGroupFriendsState trimmed = state();
        trimmed.selection = candidates;
        trimmed.submitting = false;
        setState(std::move(trimmed));
        toast(QStringLiteral("已移除在群成员或待处理邀请，请确认后重试"));
        co_return;
    }
    // Reached only when the selection itself became empty during the wait, since dropping the last
    // candidates is caught by the size check above.
    if (candidates.isEmpty()) {
        finish();
        toast(QStringLiteral("请选择可邀请的用户"));
        co_return;
    }
    InviteChatGroupFriendsState keyed = state();
    // An existing key comes from an earlier attempt that failed, and reusing it marks this request
    // as the same command. It is stored in the state before sending so that it outlasts a failure.
    if (!keyed.idempotencyKey)
        keyed.idempotencyKey = RequestIds::next();
    setState(keyed);
    const std::shared_ptr<ChatGroupRepository> repository = m_deps.repository();
    try {
        const QList<ChatGroupInvitationSummary> created
            = co_await repository->createInvitations(data.group.id, *keyed.idempotencyKey, candidates);
        if (!self)
            co_return;
        // The people just invited should now turn up in the scans, so these are run again without
        // waiting.
        if (exclusions)
            fireAndForget(exclusions->refresh());
        if (m_deps.membershipChanged)
            m_deps.membershipChanged(data.group);
        const auto count = [&created](const char *status) {
            return std::count_if(created.begin(), created.end(),
                [status](const ChatGroupInvitationSummary &each) { return each.status == QLatin1String(status); });
        };
        // Decides the wording: two active and one pending give the mixed text with 2 and 1, while
        // three active give the direct one with 3.
        const qint64 active = count("active");
        const qint64 pending = count("pending");
        if (created.isEmpty())
            toast(QStringLiteral("邀请请求已提交"), ToastKind::success);
        else if (pending == 0)
            toast(QStringLiteral("已直接邀请 %1 位用户入群").arg(active), ToastKind::success);
        else if (active == 0)
            toast(QStringLiteral("已为 %1 位用户提交群审核").arg(pending), ToastKind::success);
        else
            toast(QStringLiteral("%1 位已直接入群，%2 位已提交群审核").arg(active).arg(pending), ToastKind::success);
        // Comes before closing, so a screen that stays open is usable again.
        finish();
        // When the screen does not close, the sent selection and its key are cleared so the next
        // command starts afresh, and the reload brings the new member count and limit.
        if (!m_deps.close || !m_deps.close()) {
            InviteChatGroupFriendsState cleared = state();
            cleared.selection.clear();
            cleared.idempotencyKey.reset();
            setState(std::move(cleared));
            fireAndForget(load());
        }
    } catch (const ApiException &error) {
        // The selection and key are left alone, so the user can press again to repeat the same
        // command.
        if (self) {
            toast(error.message());
            finish();
        }
    } catch (...) {
        if (self) {
            toast(QStringLiteral("邀请发送失败，请稍后重试"));
            finish();
        }
    }
}
