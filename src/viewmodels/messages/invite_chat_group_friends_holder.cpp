/*
 * Joins the invitation view model, the friend candidates and the exclusion scans into what the
 * member picker page shows. start() loads the invitation, and its state changes lead to
 * invitationChanged(), which follows the exclusions and opens the candidates once inviting is
 * allowed. The selection and the group's data live in m_invitation, while this holder's own state
 * carries only the exclusions. m_leftOut is shared with the candidates' filter, so ids added to it
 * are left out of later pages. A group picker must be set before pickFromGroup() does anything.
 */
#include "viewmodels/messages/invite_chat_group_friends_holder.h"

#include "async/fire_and_forget.h"
#include "models/chat/chat_group_member.h"
#include "providers/provider_container.h"
#include "stores/friends/lettered_friends_store.h"
#include "viewmodels/messages/friend_picker_candidates.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/messages/invite_chat_group_friends_view_model.h"
#include "viewmodels/messages/managed_group_member_picker_view_model.h"

#include <QPointer>

#include <algorithm>

namespace {

// Opens the managed group's picker and hands what it closes with to the holder; a picker left by its back
// button changes nothing.
QCoro::Task<void> inviteHolderPickFromGroup(ManagedGroupPicker picker,
    ManagedGroupMemberPickerArgs args, std::function<void(const QList<ChatGroupInvitee> &)> apply)
{
    // The parameters are taken by value so that they live in the coroutine's frame; references to
    // the caller's locals would dangle once the picker suspends. An invalid QVariant does not
    // convert, so apply is then not called.
    const QVariant picked = co_await picker(std::move(args));
    if (picked.canConvert<QList<ChatGroupInvitee>>())
        apply(picked.value<QList<ChatGroupInvitee>>());
}

} // namespace

InviteChatGroupFriendsHolder::InviteChatGroupFriendsHolder(
    ProviderContainer &container, qint64 chatGroupId, std::function<bool()> close, QObject *parent)
    : ScreenStateHolder(InviteChatGroupFriendsPickState {}, {}, std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
{
    // The filter holds its own reference to the set instead of capturing the holder, so it stays
    // valid for as long as the candidates keep it.
    const std::shared_ptr<QSet<qint64>> leftOut = m_leftOut;
    m_candidates = new FriendPickerCandidates(
        container, [leftOut](qint64 userId) { return leftOut->contains(userId); }, this);
    InviteChatGroupFriendsViewModel::Dependencies deps = InviteChatGroupFriendsViewModel::dependenciesFrom(container);
    deps.close = std::move(close);
    m_invitation = new InviteChatGroupFriendsViewModel(std::move(deps), chatGroupId, this);
    // Subscribed last, since invitationChanged() uses both m_invitation and m_candidates.
    m_invitation->subscribe(this, [this](const InviteChatGroupFriendsState &) { invitationChanged(); });
}

InviteChatGroupFriendsHolder::~InviteChatGroupFriendsHolder() = default;

void InviteChatGroupFriendsHolder::start()
{
    fireAndForget(m_invitation->load());
}

// Runs for changes of the selection and of the submitting flag as well as of the bootstrap, so its
// steps must bear being repeated.
void InviteChatGroupFriendsHolder::invitationChanged()
{
    const InviteChatGroupFriendsState &invitation = m_invitation->state();
    if (!invitation.bootstrap.hasValue() || !invitation.bootstrap.value().canInvite())
        return;
    const ChatGroupInviteBootstrapData &data = invitation.bootstrap.value();
    // Added before the candidates open, so that the first page already leaves the user out.
    m_leftOut->insert(data.currentUserId);
    const ChatGroupInviteExclusionScope scope = data.exclusionScope();
    // An empty m_scope differs from any scope, so the first usable bootstrap starts listening.
    // Later calls with the same scope skip this and add no second listener.
    if (m_scope != scope) {
        m_scope = scope;
        const QPointer<InviteChatGroupFriendsHolder> self(this);
        m_container.listen(this, chatGroupInviteExclusionsProvider(scope),
            [self](const ChatGroupInviteExclusionsState &value) {
                if (self)
                    self->setExclusions(value);
            },
            true);
    }
    m_candidates->open();
}

void InviteChatGroupFriendsHolder::setExclusions(const ChatGroupInviteExclusionsState &exclusions)
{
    // The state is set first because toggle(), texts() and the picker callback read the exclusions
    // from it.
    InviteChatGroupFriendsPickState next = state();
    next.exclusions = exclusions;
    setState(std::move(next));
    m_invitation->removeExcluded(exclusions);
    // Ids are only ever added to m_leftOut. One already there is skipped, which saves searching
    // the store again on each scan update.
    for (const qint64 userId : exclusions.excludedUserIds) {
        if (m_leftOut->contains(userId))
            continue;
        // Inserted before the store is touched, so a page that arrives later filters this id too.
        // The store's keys are decimal ids, such as "42" for user 42.
        m_leftOut->insert(userId);
        // The friends loaded before the scan found them go as well.
        if (m_candidates->store())
            m_candidates->store()->removeKey(QString::number(userId));
    }
}

std::shared_ptr<PagedStore> InviteChatGroupFriendsHolder::candidateStore() const
{
    return m_candidates->store();
}

// An empty list differs from nullopt: the user may pick from managed groups but has no other one.
std::optional<QList<ChatGroupSummary>> InviteChatGroupFriendsHolder::sourceGroups() const
{
    const InviteChatGroupFriendsState &invitation = m_invitation->state();
    if (!invitation.bootstrap.hasValue() || !invitation.bootstrap.value().canUseManagedGroupSources())
        return std::nullopt;
    return invitation.bootstrap.value().managedGroups;
}

void InviteChatGroupFriendsHolder::pickFromGroup(const ChatGroupSummary &group)
{
    const InviteChatGroupFriendsState &invitation = m_invitation->state();
    if (!m_groupPicker || !invitation.bootstrap.hasValue() || invitation.submitting
        || !invitation.bootstrap.value().canUseManagedGroupSources())
        return;
    const ChatGroupInviteBootstrapData &data = invitation.bootstrap.value();
    ManagedGroupMemberPickerArgs args;
    args.group = group;
    // The whole current selection goes in, friends included, because what comes back replaces it
    // entirely.
    args.initialSelection = invitation.selection;
    args.currentUserId = data.currentUserId;
    args.maxSelectionCount = data.maxSelectionCount();
    args.excludedUserIds = QSet<qint64>(state().exclusions.excludedUserIds.begin(), state().exclusions.excludedUserIds.end());
    // The picker can stay open for long, so the callback checks that the holder still exists.
    const QPointer<InviteChatGroupFriendsHolder> self(this);
    fireAndForget(inviteHolderPickFromGroup(m_groupPicker, std::move(args), [self](const QList<ChatGroupInvitee> &picked) {
        // The exclusions as they are when the picker closes.
        if (self)
            self->m_invitation->replaceSelection(picked, self->state().exclusions);
    }));
}

// Before the bootstrap has a value only the fixed texts are filled in, because the hint, the note
// and the empty labels depend on the user's role and the limit.
MemberPickerTexts InviteChatGroupFriendsHolder::texts() const
{
    MemberPickerTexts texts;
    texts.key = QStringLiteral("chat_group_invite");
    texts.pageName = QStringLiteral("invite_chat_group_friends_page");
    texts.title = QStringLiteral("邀请成员");
    texts.confirmLabel = QStringLiteral("邀请(%1)");
    texts.searchPlaceholder = QStringLiteral("搜索好友");
    texts.loadFailed = QStringLiteral("好友列表暂时加载失败");
    texts.moreFailed = QStringLiteral("更多好友加载失败，请重试");
    texts.loadMore = QStringLiteral("加载更多好友");
    texts.noMore = QStringLiteral("已加载全部好友");
    const InviteChatGroupFriendsState &invitation = m_invitation->state();
    if (!invitation.bootstrap.hasValue())
        return texts;
    const ChatGroupInviteBootstrapData &data = invitation.bootstrap.value();
    const bool managed = data.canUseManagedGroupSources();
    const qint64 most = data.maxSelectionCount();
    // The addition binds tighter than the conditional, so the count is appended only when places
    // are left. With most at 7 the hint ends in "7 人"; with 0 it is the full-group sentence alone.
    texts.hint = most < 1 ? QStringLiteral("群成员名额已满，暂时不能继续邀请")
                          : (managed ? QStringLiteral("可从 active 好友或管理群成员中选择；最多再邀请 ")
                                     : QStringLiteral("普通成员仅可选择自己的 active 好友；最多再邀请 "))
            + QStringLiteral("%1 人").arg(most);
    // Validation by the server alone takes precedence and keeps the default tone. Otherwise a
    // partial failure wins over a scan still running, and both get the warning tone.
    const ChatGroupInviteExclusionsState &exclusions = state().exclusions;
    if (exclusions.serverValidationOnly) {
        texts.note = QStringLiteral("不会读取完整群成员或待审核名单，是否重复由服务端提交时校验");
    } else if (exclusions.isLoading || exclusions.hasPartialFailure) {
        texts.note = exclusions.hasPartialFailure ? QStringLiteral("部分排除名单同步失败，提交时仍由服务端做最终校验")
                                                  : QStringLiteral("正在后台同步已在群和待审核申请，不阻塞浏览候选");
        texts.noteTone = MemberPickerTexts::Tone::warning;
    }
    texts.emptyLabel = managed ? QStringLiteral("暂无可直接选择的 active 好友，可从管理群选择成员")
                               : QStringLiteral("暂无可邀请的 active 好友");
    texts.noMatch = texts.emptyLabel;
    texts.noMatchMore = texts.emptyLabel;
    return texts;
}

// A value, once there, decides between ready and denied. Without one, an error counts as failed
// only while no load is running, so a retry shows as loading.
MemberPickerHolder::Readiness InviteChatGroupFriendsHolder::readiness() const
{
    const InviteChatGroupFriendsState &invitation = m_invitation->state();
    if (!invitation.bootstrap.hasValue())
        return invitation.bootstrap.hasError() && !invitation.bootstrap.isLoading() ? Readiness::failed
                                                                                    : Readiness::loading;
    return invitation.bootstrap.value().canInvite() ? Readiness::ready : Readiness::denied;
}

QString InviteChatGroupFriendsHolder::readinessMessage() const
{
    switch (readiness()) {
    case Readiness::failed:
        return kLoadFailedText;
    case Readiness::denied:
        return kNotMemberText;
    case Readiness::loading:
    case Readiness::ready:
        break;
    }
    return {};
}

void InviteChatGroupFriendsHolder::retry()
{
    // load() enters the loading state before it first suspends, so a second press during the retry
    // finds no failure and starts nothing.
    if (readiness() == Readiness::failed)
        fireAndForget(m_invitation->load());
}

void InviteChatGroupFriendsHolder::search(const QString &keyword)
{
    m_candidates->search(keyword);
}

void InviteChatGroupFriendsHolder::toggle(const ChatGroupMember &member)
{
    // The invitation view model stores no exclusions, so the current ones are passed with each
    // call.
    m_invitation->toggle(member.userId, state().exclusions);
}

bool InviteChatGroupFriendsHolder::isSelected(qint64 userId) const
{
    const QList<ChatGroupInvitee> &selection = m_invitation->state().selection;
    return std::any_of(selection.begin(), selection.end(),
        [userId](const ChatGroupInvitee &invitee) { return invitee.userId == userId; });
}

// The source is kept only on selected invitees, so someone not selected has no subtitle.
QString InviteChatGroupFriendsHolder::subtitle(const ChatGroupMember &member) const
{
    for (const ChatGroupInvitee &invitee : m_invitation->state().selection)
        if (invitee.userId == member.userId && invitee.sourceType == ChatGroupInvitationSourceType::managedGroup)
            return QStringLiteral("来自管理群");
    return {};
}

QString InviteChatGroupFriendsHolder::sectionOf(const ChatGroupMember &member) const
{
    return LetteredFriendsStore::letterOf(member);
}

qsizetype InviteChatGroupFriendsHolder::selectionCount() const
{
    return m_invitation->state().selection.size();
}

// The limit is not tested here: toggle() and replaceSelection() keep to it when they edit, and
// submit() checks it again before sending.
bool InviteChatGroupFriendsHolder::confirmEnabled() const
{
    const InviteChatGroupFriendsState &invitation = m_invitation->state();
    return invitation.bootstrap.hasValue() && !invitation.selection.isEmpty() && !invitation.submitting;
}

void InviteChatGroupFriendsHolder::confirm()
{
    fireAndForget(m_invitation->submit());
}

bool InviteChatGroupFriendsHolder::busy() const
{
    return m_invitation->state().submitting;
}

bool InviteChatGroupFriendsHolder::picksEnabled() const
{
    const InviteChatGroupFriendsState &invitation = m_invitation->state();
    return invitation.bootstrap.hasValue() && invitation.bootstrap.value().maxSelectionCount() > 0;
}

bool InviteChatGroupFriendsHolder::isCurrent() const
{
    return m_candidates->isCurrent();
}

void InviteChatGroupFriendsHolder::setToastSink(ToastSink toast)
{
    m_invitation->setToastSink(std::move(toast));
}

void InviteChatGroupFriendsHolder::onChanged(QObject *context, std::function<void()> changed)
{
    // Both sources are needed: the exclusions change in this holder's state, the selection and
    // bootstrap in the invitation's. One exclusion update may therefore call changed more than
    // once.
    subscribe(context, [changed](const InviteChatGroupFriendsPickState &) { changed(); });
    m_invitation->subscribe(context, [changed](const InviteChatGroupFriendsState &) { changed(); });
}

void InviteChatGroupFriendsHolder::onCandidatesChanged(QObject *context, std::function<void()> changed)
{
    // With context as the receiver, Qt drops the connection when context is destroyed.
    connect(m_candidates, &FriendPickerCandidates::replaced, context, [changed] { changed(); });
}
