#include "viewmodels/messages/managed_group_member_picker_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/client/api_exception.h"
#include "stores/paging/paged_store_binding.h"
#include "viewmodels/messages/chat_group_all_members_paging.h"
#include "async/fire_and_forget.h"
#include "models/chat/chat_group_creation_bootstrap.h"
#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_member.h"
#include "stores/groups/chat_group_creation_draft_controller.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "utils/text.h"

#include <QPointer>

#include <algorithm>

namespace {

// What a picker opened by the group's id alone knows before the group is loaded.
ManagedGroupMemberPickerArgs managedPickerArgsOfGroup(qint64 chatGroupId)
{
    ManagedGroupMemberPickerArgs args;
    args.group.id = chatGroupId;
    return args;
}

} // namespace

ManagedGroupMemberPickerViewModel::ManagedGroupMemberPickerViewModel(
    ProviderContainer &container, ManagedGroupMemberPickerArgs args, QObject *parent)
    : ManagedGroupMemberPickerViewModel(container, Opening { std::move(args), false }, parent)
{
}

ManagedGroupMemberPickerViewModel::ManagedGroupMemberPickerViewModel(
    ProviderContainer &container, qint64 chatGroupId, QObject *parent)
    : ManagedGroupMemberPickerViewModel(container, Opening { managedPickerArgsOfGroup(chatGroupId), true }, parent)
{
}

ManagedGroupMemberPickerViewModel::ManagedGroupMemberPickerViewModel(
    ProviderContainer &container, Opening opening, QObject *parent)
    : ScreenStateHolder(
        ManagedGroupMemberPickerState {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
    , m_args(std::move(opening.args))
    , m_identity(container.read(sessionIdentityProvider))
{
    if (opening.loadsGroup) {
        m_args.currentUserId = m_identity.userId.value_or(QString()).toLongLong();
        fireAndForget(loadGroup());
        return;
    }
    ManagedGroupMemberPickerState start;
    start.selected = normalizeChatGroupInvitees(m_args.initialSelection);
    setState(std::move(start));
    loadFor(QString());
}

ManagedGroupMemberPickerViewModel::~ManagedGroupMemberPickerViewModel() = default;

void ManagedGroupMemberPickerViewModel::retry()
{
    if (state().readiness == Readiness::failed)
        fireAndForget(loadGroup());
}

QCoro::Task<void> ManagedGroupMemberPickerViewModel::loadGroup()
{
    ManagedGroupMemberPickerState loading = state();
    loading.readiness = Readiness::loading;
    loading.readinessMessage.clear();
    setState(std::move(loading));
    const QPointer<ManagedGroupMemberPickerViewModel> self(this);
    const std::shared_ptr<ChatGroupRepository> repository = m_container.read(chatGroupRepositoryProvider);
    std::optional<ChatGroupDetail> detail;
    std::optional<ChatGroupCreationPolicy> policy;
    bool unknown = false;
    try {
        detail = co_await repository->fetchDetail(m_args.group.id);
        if (self && isCurrent() && detail->canManageMembers())
            policy = (co_await repository->fetchCreationBootstrap()).creationPolicy;
    } catch (const ApiException &error) {
        // No such group (or none this user may see) is no group the user manages.
        unknown = error.statusCode() == 404 || error.statusCode() == 403;
        detail.reset();
    } catch (...) {
        detail.reset();
    }
    if (!self || !isCurrent())
        co_return;
    ManagedGroupMemberPickerState next = state();
    if (!detail && !unknown) {
        next.readiness = Readiness::failed;
        next.readinessMessage = kGroupFailedText;
        setState(std::move(next));
        co_return;
    }
    if (!detail || !detail->canManageMembers() || !policy) {
        next.readiness = Readiness::denied;
        next.readinessMessage = kNotManagedText;
        setState(std::move(next));
        co_return;
    }
    m_args.group.name = detail->name;
    m_args.group.status = detail->status;
    m_args.group.memberCount = detail->memberCount;
    m_args.group.myRole = detail->role;
    m_args.group.myStatus = detail->membershipStatus;
    m_args.group.avatarUrl = detail->avatarUrl;
    m_args.group.providerGroupId = detail->providerGroupId;
    m_args.group.memberLimit = detail->memberLimit;
    m_args.maxSelectionCount = chatGroupInviteeLimit(*policy);
    next.readiness = Readiness::ready;
    next.readinessMessage.clear();
    setState(std::move(next));
    loadFor(state().keyword);
}

MemberPickerTexts ManagedGroupMemberPickerViewModel::texts() const
{
    MemberPickerTexts texts;
    texts.key = QStringLiteral("managed_group_member");
    texts.pageName = QStringLiteral("managed_group_member_picker_page");
    texts.title = m_args.group.name;
    texts.searchPlaceholder = QStringLiteral("搜索群成员");
    texts.hint = QStringLiteral("同一用户只能选择一次；完成建群后所选成员将直接入群");
    texts.emptyLabel = QStringLiteral("没有可邀请的 active 群成员");
    texts.loadFailed = kLoadFailedText;
    texts.moreFailed = kMoreFailedText;
    texts.loadMore = QStringLiteral("加载更多成员");
    texts.noMore = QStringLiteral("已加载全部 active 成员");
    return texts;
}

QVariant ManagedGroupMemberPickerViewModel::confirmResult() const
{
    return QVariant::fromValue(result());
}

void ManagedGroupMemberPickerViewModel::onChanged(QObject *context, std::function<void()> changed)
{
    subscribe(context, [changed](const ManagedGroupMemberPickerState &) { changed(); });
}

void ManagedGroupMemberPickerViewModel::onCandidatesChanged(QObject *context, std::function<void()> changed)
{
    connect(this, &ManagedGroupMemberPickerViewModel::candidatesChanged, context, [changed] { changed(); });
}

void ManagedGroupMemberPickerViewModel::showActionError(const QString &message)
{
    if (m_toast)
        m_toast(message, ToastKind::guessed);
}

bool ManagedGroupMemberPickerViewModel::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity;
}

void ManagedGroupMemberPickerViewModel::search(const QString &keyword)
{
    const QString trimmed = Text::trim(keyword);
    if (trimmed == state().keyword && m_candidates && !m_candidates->firstPageLoading())
        return;
    ManagedGroupMemberPickerState next = state();
    next.keyword = trimmed;
    setState(std::move(next));
    if (state().readiness == Readiness::ready)
        loadFor(trimmed);
}

void ManagedGroupMemberPickerViewModel::loadFor(const QString &keyword)
{
    PagedStore::Options options;
    options.pageSize = kPageSize;
    options.repeats = PagedStore::Repeats::LatestContent;
    ProviderContainer *providers = &m_container;
    const qint64 groupId = m_args.group.id;
    const qint64 currentUserId = m_args.currentUserId;
    const QSet<qint64> excluded = m_args.excludedUserIds;
    // The user and the people who may not be invited are never offered.
    const std::function<bool(const ChatGroupMember &)> leftOut = [currentUserId, excluded](const ChatGroupMember &member) {
        return member.userId <= 0 || member.userId == currentUserId || excluded.contains(member.userId);
    };
    options.load = [providers, groupId, keyword, leftOut](PageRequest request) {
        return chatGroupActiveMemberPage(providers, groupId, keyword, leftOut, std::move(request));
    };
    m_candidates = std::make_shared<PagedStore>(std::move(options));
    bindPagedStore(*m_candidates, m_identity);
    m_candidates->start();
    Q_EMIT candidatesChanged();
}

bool ManagedGroupMemberPickerViewModel::isSelected(qint64 userId) const
{
    return std::any_of(state().selected.begin(), state().selected.end(),
        [userId](const ChatGroupInvitee &invitee) { return invitee.userId == userId; });
}

void ManagedGroupMemberPickerViewModel::toggle(const ChatGroupMember &member)
{
    if (member.userId <= 0)
        return;
    ManagedGroupMemberPickerState next = state();
    if (next.selected.removeIf([&](const ChatGroupInvitee &invitee) { return invitee.userId == member.userId; }) > 0) {
        setState(std::move(next));
        return;
    }
    if (next.selected.size() >= m_args.maxSelectionCount) {
        showActionError(QStringLiteral("最多可选择 %1 位邀请对象").arg(m_args.maxSelectionCount));
        return;
    }
    ChatGroupInvitee invitee;
    invitee.userId = member.userId;
    invitee.sourceType = ChatGroupInvitationSourceType::managedGroup;
    invitee.sourceChatGroupId = m_args.group.id;
    next.selected.append(invitee);
    setState(std::move(next));
}

QString ManagedGroupMemberPickerViewModel::sourceLabel(const ChatGroupMember &member) const
{
    const auto found = std::find_if(state().selected.begin(), state().selected.end(),
        [&](const ChatGroupInvitee &invitee) { return invitee.userId == member.userId; });
    if (found == state().selected.end())
        return QStringLiteral("来自 ") + m_args.group.name;
    if (found->sourceType == ChatGroupInvitationSourceType::friendOf)
        return QStringLiteral("已通过 active 好友选择");
    if (found->sourceChatGroupId == m_args.group.id)
        return QStringLiteral("已从该管理群选择");
    return QStringLiteral("已从其他管理群选择");
}

QList<ChatGroupInvitee> ManagedGroupMemberPickerViewModel::result() const
{
    return normalizeChatGroupInvitees(state().selected, true);
}
