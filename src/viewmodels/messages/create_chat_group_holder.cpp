/*
 * Joins eligibility, creation limits, the saved draft and the friend list into the member picker
 * that starts a group. Provider changes enter through update(), which stores the new state and
 * opens the friend list once readiness() is ready. User actions go the other way, to the
 * CreateChatGroupViewModel; the selection shown is read from the draft and not kept here a second
 * time. Most actions need the creation policy and do nothing until it has loaded. The upload and
 * creating flags stay in the view model and are read from there directly.
 */
#include "viewmodels/messages/create_chat_group_holder.h"

#include "async/fire_and_forget.h"
#include "models/chat/chat_group_member.h"
#include "providers/provider_container.h"
#include "stores/friends/lettered_friends_store.h"
#include "viewmodels/messages/friend_picker_candidates.h"
#include "stores/groups/chat_group_creation_draft_controller.h"
#include "stores/groups/chat_group_creation_draft_providers.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/messages/create_chat_group_bootstrap_providers.h"
#include "viewmodels/messages/create_chat_group_policy_hint.h"
#include "viewmodels/messages/managed_group_member_picker_view_model.h"

#include <QPointer>

#include <algorithm>

namespace {

// Opens the managed group's picker; what it hands back replaces the draft's selection, and a picker left by its
// back button changes nothing.
QCoro::Task<void> createHolderPickFromGroup(ManagedGroupPicker picker,
    QPointer<CreateChatGroupViewModel> creation, ManagedGroupMemberPickerArgs args, ChatGroupCreationPolicy policy)
{
    // The creation screen may close while the picker is open, so the QPointer is checked again
    // after the wait.
    const QVariant picked = co_await picker(std::move(args));
    if (!creation || !picked.canConvert<QList<ChatGroupInvitee>>())
        co_return;
    // An empty list converts as well, so confirming the picker with nobody selected clears the
    // draft's selection.
    co_await creation->replaceInvitees(picked.value<QList<ChatGroupInvitee>>(), policy);
}

} // namespace

CreateChatGroupHolder::CreateChatGroupHolder(
    ProviderContainer &container, CreateChatGroupViewModel::Dependencies dependencies, QObject *parent)
    : ScreenStateHolder(CreateChatGroupPickState {}, {}, std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
{
    // Shared with the filter below, so it compares with the owner id that update() writes later,
    // once the draft is known.
    const std::shared_ptr<qint64> owner = m_ownerUserId;
    m_candidates = new FriendPickerCandidates(container, [owner](qint64 userId) { return userId == *owner; }, this);
    const QPointer<CreateChatGroupHolder> self(this);
    // Replaces whatever the caller set, since only this holder knows the loaded friends. The
    // QPointer makes it return an empty list once the holder is gone.
    dependencies.knownFriends = [self] { return self ? self->loadedFriends() : QList<ChatGroupAvatarMember> {}; };
    m_creation = new CreateChatGroupViewModel(std::move(dependencies), this);
    // Nothing in the pick state changes here, but avatar() and busy() read the view model, so its
    // changes are passed through update() too.
    m_creation->subscribe(this, [this](const CreateChatGroupState &) { update([](CreateChatGroupPickState &) { }); });
    container.listen(this, createChatGroupEligibilityProvider,
        [self](const bool &eligible) {
            if (self)
                self->update([eligible](CreateChatGroupPickState &state) { state.eligible = eligible; });
        },
        true);
    container.listen(this, createChatGroupBootstrapProvider,
        [self](const AsyncValue<CreateChatGroupBootstrapData> &bootstrap) {
            if (self)
                self->update([&bootstrap](CreateChatGroupPickState &state) { state.bootstrap = bootstrap; });
        },
        true);
    container.listen(this, chatGroupCreationDraftProvider,
        [self](const AsyncValue<ChatGroupCreationDraft> &draft) {
            if (self)
                self->update([&draft](CreateChatGroupPickState &state) { state.draft = draft; });
        },
        true);
}

// The view model is a QObject child, deleted only in the base destructor, so it can still be used
// here.
CreateChatGroupHolder::~CreateChatGroupHolder()
{
    // A later visit resumes from the draft, never from this screen's authorization.
    m_creation->dropKeptAuthorization();
}

void CreateChatGroupHolder::update(const std::function<void(CreateChatGroupPickState &)> &change)
{
    // The change is made on a copy, so the old state stays whole until setState() takes the new
    // one.
    CreateChatGroupPickState next = state();
    change(next);
    // Written before setState() and before the friends open, so both already work with the right
    // owner. A draft without a value leaves the last known id in place.
    if (next.draft.hasValue())
        *m_ownerUserId = next.draft.value().ownerUserId;
    setState(std::move(next));
    // The friends load once the screen is ready to pick from them.
    if (m_candidates && readiness() == Readiness::ready)
        m_candidates->open();
}

std::shared_ptr<PagedStore> CreateChatGroupHolder::candidateStore() const
{
    return m_candidates->store();
}

QList<ChatGroupAvatarMember> CreateChatGroupHolder::loadedFriends() const
{
    QList<ChatGroupAvatarMember> people;
    for (const ChatGroupMember &person : m_candidates->loaded())
        people.append({ person.userId, person.nickname, person.avatarUrl });
    return people;
}

// Empty while the bootstrap is loading or has failed without a value; callers take that as a
// reason not to act.
std::optional<ChatGroupCreationPolicy> CreateChatGroupHolder::policy() const
{
    if (!state().bootstrap.hasValue())
        return std::nullopt;
    return state().bootstrap.value().policy;
}

CreateChatGroupAvatarState CreateChatGroupHolder::avatar() const
{
    CreateChatGroupAvatarState avatar;
    const std::optional<ChatGroupCreationDraft> &draft = state().draft.maybeValue();
    // The avatar appears from two invitees on, three people with the owner; with one it stays
    // hidden even if the draft has a picture.
    avatar.shown = draft && draft->selectedInvitees.size() >= 2;
    if (draft)
        avatar.url = draft->avatarUrl.value_or(QString()).trimmed();
    avatar.uploading = m_creation->state().uploadingAvatar;
    avatar.creating = m_creation->state().creating;
    return avatar;
}

void CreateChatGroupHolder::pickAvatar()
{
    fireAndForget(m_creation->pickAndUploadAvatar());
}

void CreateChatGroupHolder::removeAvatar()
{
    fireAndForget(m_creation->removeAvatar());
}

void CreateChatGroupHolder::pickFromGroup(const ChatGroupSummary &group)
{
    const std::optional<ChatGroupCreationPolicy> rules = policy();
    // Ignored while a group is being created, since a new selection would change the draft under
    // it, and until draft, policy and picker are all there.
    if (m_creation->state().creating || !state().draft.hasValue() || !rules || !m_groupPicker)
        return;
    ManagedGroupMemberPickerArgs args;
    args.group = group;
    args.initialSelection = state().draft.value().selectedInvitees;
    args.currentUserId = state().draft.value().ownerUserId;
    args.maxSelectionCount = chatGroupInviteeLimit(*rules);
    // The same policy that set the limit travels along and is applied to the result, even if the
    // bootstrap reloads while the picker is open.
    fireAndForget(createHolderPickFromGroup(m_groupPicker, m_creation, std::move(args), *rules));
}

void CreateChatGroupHolder::retryBootstrap()
{
    // Only the groups and limits load again; the draft and its selection stay.
    m_container.invalidate(createChatGroupBootstrapProvider);
}

MemberPickerTexts CreateChatGroupHolder::texts() const
{
    MemberPickerTexts texts;
    texts.key = QStringLiteral("create_chat_group");
    texts.pageName = QStringLiteral("create_chat_group_page");
    texts.title = QStringLiteral("发起群聊");
    const std::optional<ChatGroupCreationDraft> &draft = state().draft.maybeValue();
    // The draft remembers a group that was already created, so the button offers to go on into it
    // instead of creating.
    if (draft && draft->createdGroupId)
        texts.confirmLabel = QStringLiteral("继续进入");
    texts.searchPlaceholder = QStringLiteral("搜索好友");
    if (const std::optional<ChatGroupCreationPolicy> current = policy()) {
        texts.hint = createChatGroupPolicyHint(*current);
        // Only going over the limit turns the hint red: with a limit of 10, ten invitees keep the
        // normal tone and eleven show the error. This can happen when a saved draft meets a lower
        // limit.
        if (draft && draft->selectedInvitees.size() > chatGroupInviteeLimit(*current))
            texts.hintTone = MemberPickerTexts::Tone::error;
    }
    // An empty list without a keyword means there are no friends to invite; with one it means the
    // search found none.
    texts.emptyLabel = m_candidates->keyword().isEmpty() ? QStringLiteral("还没有可邀请的好友\n请先添加好友，再发起群聊。")
                                                 : QStringLiteral("没有匹配的好友");
    texts.noMatch = QStringLiteral("没有匹配的好友");
    texts.noMatchMore = QStringLiteral("当前已加载好友中没有匹配项，可继续加载更多");
    texts.loadFailed = QStringLiteral("好友列表暂时加载失败");
    texts.moreFailed = QStringLiteral("更多好友加载失败，请重试");
    texts.loadMore = QStringLiteral("加载更多好友");
    texts.noMore = QStringLiteral("已加载全部好友");
    return texts;
}

// The order decides: a refusal outranks a failed draft, and a failure outranks loading. update(),
// readinessMessage() and retry() rely on this one answer.
MemberPickerHolder::Readiness CreateChatGroupHolder::readiness() const
{
    const CreateChatGroupPickState &now = state();
    const bool refused = now.bootstrap.hasValue() && now.bootstrap.value().policy.canCreate == false;
    if (!now.eligible || refused)
        return Readiness::denied;
    // A draft that failed to reload but still has its earlier value stays usable.
    if (now.draft.hasError() && !now.draft.hasValue())
        return Readiness::failed;
    // Managed groups that failed to load do not keep the friends back (their card offers a retry).
    const bool bootstrapWaits = !now.bootstrap.hasValue() && !now.bootstrap.hasError();
    if (!now.draft.hasValue() || bootstrapWaits)
        return Readiness::loading;
    return Readiness::ready;
}

QString CreateChatGroupHolder::readinessMessage() const
{
    switch (readiness()) {
    case Readiness::denied:
        // Either the user is not eligible or the loaded policy refuses; eligibility is looked at
        // first when both apply.
        return state().eligible ? kNotAllowedText : kNotEligibleText;
    case Readiness::failed:
        return kDraftFailedText;
    case Readiness::loading:
    case Readiness::ready:
        break;
    }
    return {};
}

void CreateChatGroupHolder::retry()
{
    // Reloads the draft only, the one cause of failed; a refusal or a running load is left alone.
    if (readiness() == Readiness::failed)
        m_container.invalidate(chatGroupCreationDraftProvider);
}

void CreateChatGroupHolder::search(const QString &keyword)
{
    m_candidates->search(keyword);
}

void CreateChatGroupHolder::toggle(const ChatGroupMember &member)
{
    // Without a policy the tap is dropped, because the view model needs the limits to judge the
    // change.
    if (const std::optional<ChatGroupCreationPolicy> current = policy())
        fireAndForget(m_creation->toggleFriend(member.userId, *current));
}

bool CreateChatGroupHolder::isSelected(qint64 userId) const
{
    const std::optional<ChatGroupCreationDraft> &draft = state().draft.maybeValue();
    return draft
        && std::any_of(draft->selectedInvitees.begin(), draft->selectedInvitees.end(),
            [userId](const ChatGroupInvitee &invitee) { return invitee.userId == userId; });
}

QString CreateChatGroupHolder::subtitle(const ChatGroupMember &member) const
{
    // Only invitees picked through a managed group get the note; a friend selected directly, or
    // not at all, has no subtitle.
    if (const std::optional<ChatGroupCreationDraft> &draft = state().draft.maybeValue())
        for (const ChatGroupInvitee &invitee : draft->selectedInvitees)
            if (invitee.userId == member.userId && invitee.sourceType == ChatGroupInvitationSourceType::managedGroup)
                return QStringLiteral("已从管理群选择");
    return {};
}

QString CreateChatGroupHolder::sectionOf(const ChatGroupMember &member) const
{
    return LetteredFriendsStore::letterOf(member);
}

qsizetype CreateChatGroupHolder::selectionCount() const
{
    const std::optional<ChatGroupCreationDraft> &draft = state().draft.maybeValue();
    return draft ? draft->selectedInvitees.size() : 0;
}

bool CreateChatGroupHolder::confirmEnabled() const
{
    const std::optional<ChatGroupCreationDraft> &draft = state().draft.maybeValue();
    const std::optional<ChatGroupCreationPolicy> current = policy();
    // Once the group exists the number of invitees no longer matters, but the policy is still
    // required because confirm() passes it on.
    if (draft && draft->createdGroupId)
        return current.has_value();
    const qint64 count = selectionCount();
    // Two invitees are the minimum whatever the policy accepts: one is refused here, and two or
    // more pass only if the policy agrees.
    return draft && current && count >= 2 && current->acceptsInviteeCount(count);
}

void CreateChatGroupHolder::confirm()
{
    // The creating check keeps a second press from starting another completion while the first one
    // runs.
    if (m_creation->state().creating || !state().draft.hasValue())
        return;
    if (const std::optional<ChatGroupCreationPolicy> current = policy())
        fireAndForget(m_creation->complete(*current));
}

bool CreateChatGroupHolder::busy() const
{
    return m_creation->state().creating;
}

bool CreateChatGroupHolder::isCurrent() const
{
    return m_candidates->isCurrent();
}

void CreateChatGroupHolder::setToastSink(ToastSink toast)
{
    m_creation->setToastSink(std::move(toast));
}

void CreateChatGroupHolder::onChanged(QObject *context, std::function<void()> changed)
{
    // The callback gets no state; the listener reads it back through the holder's methods.
    subscribe(context, [changed](const CreateChatGroupPickState &) { changed(); });
}

void CreateChatGroupHolder::onCandidatesChanged(QObject *context, std::function<void()> changed)
{
    // Tied to context, so Qt drops the connection when that object is destroyed and the callback
    // is not run after it.
    connect(m_candidates, &FriendPickerCandidates::replaced, context, [changed] { changed(); });
}
