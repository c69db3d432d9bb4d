/*
 * Loads one chat group's settings and keeps the page state its section holders work against.
 * start() sets off load() and the administration holder's governance read; load() wraps
 * loadSteps(), which fetches the detail first and, for an active group only, the preference, the
 * nickname switch and three member pages. Each load takes a number from m_loadGeneration, and its
 * results are written only while that number is the latest and the page is current. State changes
 * go through update(), which ends in recompute() so the access flag follows the stored group id.
 * Section actions run through guard(), which holds the shared busy flag.
 */
#include "viewmodels/messages/chat_group_settings_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "stores/groups/chat_group_conversation_remarks.h"
#include "stores/groups/chat_group_title_overrides.h"
#include "stores/groups/group_access_providers.h"
#include "stores/groups/group_access_store.h"
#include "stores/groups/group_member_nickname_preference.h"
#include "stores/groups/group_override_providers.h"
#include "stores/messages/conversation_pins.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_refresh_providers.h"
#include "viewmodels/common/screen_action_runner.h"
#include "viewmodels/messages/chat_group_settings_actions_holder.h"
#include "viewmodels/messages/chat_group_settings_admin_holder.h"
#include "viewmodels/messages/chat_group_settings_context.h"
#include "viewmodels/messages/chat_group_settings_members_holder.h"
#include "viewmodels/messages/chat_group_settings_profile_holder.h"
#include "viewmodels/messages/chat_group_settings_switches_holder.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <typeinfo>

namespace {

Q_LOGGING_CATEGORY(lcChatGroupSettings, "nuvo.chat_group_settings")

constexpr QLatin1StringView kActive("active");

// "Chat group settings load failed: step=..., error=..." for one failed load step.
void logChatGroupSettingsStep(const char *step, std::exception_ptr error)
{
    QString summary;
    // An exception_ptr can't be inspected directly, so it is thrown again and sorted by handler.
    // The ApiException handler comes first to keep type, code and status, which the general
    // handlers would lose.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        // An absent code or status is written as null: an error with status 403 and no code ends
        // in "code=null, status=403".
        summary = QStringLiteral("error=ApiException, type=%1, code=%2, status=%3")
                      .arg(apiExceptionTypeName(api.type()),
                          api.code() ? QString::number(*api.code()) : QStringLiteral("null"),
                          api.statusCode() ? QString::number(*api.statusCode()) : QStringLiteral("null"));
    } catch (const std::exception &other) {
        // typeid on this reference gives the type actually thrown rather than std::exception; how
        // the name is spelled depends on the compiler.
        summary = QStringLiteral("error=") + QString::fromLatin1(typeid(other).name());
    } catch (...) {
        summary = QStringLiteral("error=unknown");
    }
    qCWarning(lcChatGroupSettings).noquote()
        << QStringLiteral("Chat group settings load failed: step=") + QString::fromLatin1(step) + QStringLiteral(", ")
            + summary;
}

// Awaits one load step, logging its failure; the failure is kept, not thrown, so every step is awaited.
template<typename T>
QCoro::Task<std::optional<T>> awaitChatGroupSettingsStep(const char *step, QCoro::Task<T> task, std::exception_ptr &first)
{
    try {
        T value = co_await std::move(task);
        co_return value;
    } catch (...) {
        logChatGroupSettingsStep(step, std::current_exception());
        // Later failures are logged but do not replace the first one. The reference points into
        // the caller's frame, so the caller has to await each step before it leaves.
        if (!first)
            first = std::current_exception();
    }
    co_return std::nullopt;
}

// Turns the provider's future into a QCoro::Task<bool>, the form awaitChatGroupSettingsStep()
// takes, so the switch loads beside the repository requests. The container is held as a plain
// pointer and must outlive the task.
QCoro::Task<bool> chatGroupSettingsNicknameSwitch(ProviderContainer *container, qint64 chatGroupId)
{
    auto reading = container->future(groupShowMemberNicknameProvider(chatGroupId));
    co_return co_await std::move(reading);
}

// True only for API answers 403 and 404, which load() reports as a group state that can't be
// confirmed. An ApiException without a status gives false, as does any other exception.
bool isUnconfirmedStatus(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return api.statusCode() == 403 || api.statusCode() == 404;
    } catch (...) {
    }
    return false;
}

} // namespace

ChatGroupSettingsViewModel::ChatGroupSettingsViewModel(ProviderContainer &container, qint64 chatGroupId, QObject *parent)
    // The guard's busy flag keeps one action at a time; the rows' taps have their own double-tap guards.
    : ScreenStateHolder(ChatGroupSettingsState {}, [providers = &container] { return providers->read(sessionIdentityProvider); },
        std::chrono::milliseconds::zero(), {}, parent)
    , m_context(std::make_unique<ChatGroupSettingsContext>(container, chatGroupId))
{
    // Needs m_context, which each holder receives by reference, and must come before the
    // connections below, which use the pointers it fills in.
    makeHolders();
    connect(m_context.get(), &ChatGroupSettingsContext::toastRequested, this, &ChatGroupSettingsViewModel::toastRequested);
    connect(m_holders.actions, &ChatGroupSettingsActionsHolder::membershipEnded, this,
        &ChatGroupSettingsViewModel::membershipEnded);
    // The pending entries the chat card shows belong to the group on screen.
    connect(this, &StateHolderBase::stateChanged, m_holders.switches, &ChatGroupSettingsSwitchesHolder::followPending);
    ProviderContainer &providers = m_context->container();
    const QPointer<ChatGroupSettingsViewModel> self(this);
    const auto changed = [self](const auto &) {
        if (self)
            self->recompute();
    };
    providers.listen(this, groupAccessProvider, changed);
    providers.listen(this, chatGroupMembershipRefreshProvider, [self](const QHash<qint64, qint64> &generations) {
        if (!self)
            return;
        const qint64 next = ChatGroupMembershipRefreshCoordinator::generation(generations, self->chatGroupId());
        // Only a changed number counts. If this group stands at 4 and a notification still gives
        // 4, nothing happens; 5 schedules a refresh. An empty stored value is just filled in.
        const bool moved = self->m_membershipGeneration && *self->m_membershipGeneration != next;
        self->m_membershipGeneration = next;
        if (moved)
            self->scheduleExternalRefresh();
    });
    // Sets the starting point for the listener above. Without it, the first real change would only
    // be recorded and would not cause a refresh.
    m_membershipGeneration = ChatGroupMembershipRefreshCoordinator::generation(
        providers.read(chatGroupMembershipRefreshProvider), chatGroupId);
    if (const std::shared_ptr<PrimaryTabRefresh> tabs = providers.read(primaryTabRefreshProvider)) {
        m_tabGeneration = tabs->generation(PrimaryTabRefresh::groups);
        // The signal reports more than one tab, so other tabs are filtered out before the stored
        // generation is touched; otherwise their numbers would be compared with that of the groups
        // tab.
        connect(tabs.get(), &PrimaryTabRefresh::generationChanged, this, [self](int tab, qint64 generation, bool) {
            if (!self || tab != PrimaryTabRefresh::groups)
                return;
            const bool moved = self->m_tabGeneration && *self->m_tabGeneration != generation;
            self->m_tabGeneration = generation;
            if (moved)
                self->scheduleExternalRefresh();
        });
    }
    recompute();
}

// Defined here because deleting m_context needs the complete ChatGroupSettingsContext, which the
// header only declares.
ChatGroupSettingsViewModel::~ChatGroupSettingsViewModel() = default;

// Moves the holder into the owning list and returns a plain pointer to it. The pointer stays valid
// when the vector grows, because only the unique_ptr moves, not the object.
template<class H> static H *ownChatGroupSettingsHolder(std::vector<std::unique_ptr<StateHolderBase>> &owned, std::unique_ptr<H> holder)
{
    H *raw = holder.get();
    owned.push_back(std::move(holder));
    return raw;
}

// m_holders and m_owned name the same objects: the first gives typed access, the second owns them.
// A new section has to be entered in both, or its changes will not reach sectionChanged.
void ChatGroupSettingsViewModel::makeHolders()
{
    ChatGroupSettingsContext &context = *m_context;
    ChatGroupSettingsViewModel &screen = *this;
    m_holders.profile
        = ownChatGroupSettingsHolder(m_owned, std::make_unique<ChatGroupSettingsProfileHolder>(context, screen));
    m_holders.switches
        = ownChatGroupSettingsHolder(m_owned, std::make_unique<ChatGroupSettingsSwitchesHolder>(context, screen));
    m_holders.administration
        = ownChatGroupSettingsHolder(m_owned, std::make_unique<ChatGroupSettingsAdminHolder>(context, screen));
    m_holders.members
        = ownChatGroupSettingsHolder(m_owned, std::make_unique<ChatGroupSettingsMembersHolder>(context, screen));
    m_holders.actions
        = ownChatGroupSettingsHolder(m_owned, std::make_unique<ChatGroupSettingsActionsHolder>(context, screen));
    for (const std::unique_ptr<StateHolderBase> &holder : m_owned)
        connect(holder.get(), &StateHolderBase::stateChanged, this, &ChatGroupSettingsViewModel::sectionChanged);
    // What one section needs of another goes through here: the admin editor loads every member first, a remark
    // is written as a preference change of the switches, and read receipts wait for a pending governance change.
    const ChatGroupSettingsHolders &h = m_holders;
    // h refers to the member m_holders, not to a local copy, so these lambdas stay valid after
    // this function returns, for as long as the view model lives.
    h.administration->setMembersLoader([&h] { return h.members->loadAllMembers(); });
    h.profile->setPreferenceWriter(
        [&h](ChatGroupPreferenceChange change) { return h.switches->updatePreference(std::move(change)); });
    h.switches->setGovernanceLookup([&h] { return h.administration->governancePending(); });
}

qint64 ChatGroupSettingsViewModel::chatGroupId() const
{
    return m_context->chatGroupId();
}

const SessionIdentity &ChatGroupSettingsViewModel::pageIdentity() const
{
    return m_context->pageIdentity();
}

bool ChatGroupSettingsViewModel::isCurrent() const
{
    return m_context->isCurrent();
}

// Sends a failed action's text through the context, whose toastRequested signal the constructor
// relays to the page.
void ChatGroupSettingsViewModel::showActionError(const QString &message)
{
    m_context->toast(message);
}

// Gives kLoadFailed when there is no load error too, so a caller has to check loadError before
// showing the text.
QString ChatGroupSettingsViewModel::errorMessage() const
{
    return state().loadError && state().loadError->unconfirmed ? kUnconfirmed : kLoadFailed;
}

QString ChatGroupSettingsViewModel::failureText(std::exception_ptr error, const QString &fallback)
{
    return ScreenActionRunner::messageOf(error, fallback);
}

// The change edits a copy, which is then set as a whole, so observers do not see it half done.
// recompute() follows because the change may have brought in a detail, and with it the group id
// that the access lookup needs.
void ChatGroupSettingsViewModel::update(const std::function<void(ChatGroupSettingsState &)> &change)
{
    ChatGroupSettingsState next = state();
    change(next);
    setState(std::move(next));
    recompute();
}

// Derives accessEndedDissolved from the access store: empty without an entry, otherwise whether
// the entry says dissolved. It calls setState() directly, since update() would call back here
// without end.
void ChatGroupSettingsViewModel::recompute()
{
    ChatGroupSettingsState next = state();
    const QString imGroupId = next.imGroupId();
    const GroupAccessEndRef ended
        = imGroupId.isEmpty() ? nullptr : m_context->container().read(groupAccessProvider).entry(imGroupId);
    next.accessEndedDissolved = ended ? std::optional<bool>(ended->dissolved) : std::nullopt;
    setState(std::move(next));
}

// Asks whether the flag is present, not what it holds: a stored false means that access ended
// without the group being dissolved.
bool ChatGroupSettingsViewModel::accessEnded() const
{
    return state().accessEndedDissolved.has_value();
}

// Any answer counts while no detail is on screen. With version 7 shown, 7 and 8 pass and 6 does
// not.
bool ChatGroupSettingsViewModel::isNotOlder(const ChatGroupDetail &answer) const
{
    return !state().detail || answer.version >= state().detail->version;
}

void ChatGroupSettingsViewModel::start()
{
    fireAndForget(load());
    fireAndForget(m_holders.administration->loadGovernance());
}

// Joins requests that arrive close together: if the tab and the membership generation both move
// before the timer fires, start() runs once.
void ChatGroupSettingsViewModel::scheduleExternalRefresh()
{
    if (!isCurrent() || m_externalRefreshScheduled)
        return;
    m_externalRefreshScheduled = true;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Cleared before start(), so a change that arrives during the new load can schedule
        // another one. The session may have changed since scheduling, so isCurrent() is asked
        // again.
        self->m_externalRefreshScheduled = false;
        if (self->isCurrent())
            self->start();
    });
}

// Returns false, leaving the state alone, for another group's detail or when both the group and
// the membership are active. Otherwise the detail stays in the state, with a message in place of
// preference and members.
bool ChatGroupSettingsViewModel::applyUnavailableGroup(const ChatGroupDetail &detail)
{
    if (detail.id != chatGroupId())
        return false;
    if (detail.status == kActive && detail.membershipStatus == kActive)
        return false;
    const QString imGroupId = detail.providerGroupId.value_or(QString()).trimmed();
    // Must come before update(): the recompute() at its end reads this store and should already
    // find the ended entry.
    if (!imGroupId.isEmpty())
        m_context->container().read(groupAccessProvider.notifier())->end(imGroupId, detail.status == u"dissolved");
    update([&](ChatGroupSettingsState &s) {
        s.detail = detail;
        s.preference.reset();
        s.members.clear();
        // An active group gets this far only because the membership is not active, so this text is
        // about the viewer and the other two are about the group.
        if (detail.status == kActive)
            s.unavailableMessage = QStringLiteral("你已不在该群聊，无法使用群设置");
        else if (detail.status == u"dissolved")
            s.unavailableMessage = QStringLiteral("群聊已解散，无法使用群设置");
        else
            s.unavailableMessage = QStringLiteral("群聊已停用，无法使用群设置");
    });
    return true;
}

QCoro::Task<void> ChatGroupSettingsViewModel::load()
{
    // Taking a new number makes every earlier load stale; those still waiting find the mismatch at
    // their next check and write nothing more.
    const qint64 generation = ++m_loadGeneration;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    // Taken before the first request, so confirm() in loadSteps() is given the entry as it stood
    // when the load began, not one that changed while the detail was on its way.
    const GroupAccessState accessBefore = m_context->container().read(groupAccessProvider);
    update([](ChatGroupSettingsState &s) {
        s.loading = true;
        s.loadError.reset();
        s.unavailableMessage.reset();
    });
    const std::shared_ptr<ChatGroupRepository> repository = m_context->container().read(chatGroupRepositoryProvider);
    std::exception_ptr failure;
    try {
        co_await loadSteps(generation, accessBefore);
    } catch (...) {
        // Only stored here, because a coroutine may not co_await inside a catch handler and the
        // follow-up below has to.
        failure = std::current_exception();
    }
    const auto stillMine = [self, generation] { return self && self->isCurrent() && self->m_loadGeneration == generation; };
    if (failure && stillMine()) {
        // Asks for the detail once more, since a step may have failed because the group or the
        // membership ended meanwhile. If so, the unavailable state replaces the error. If this
        // request fails as well, its exception is dropped and the original failure decides the
        // message.
        std::optional<ChatGroupDetail> again;
        try {
            auto fetching = repository->fetchDetail(chatGroupId());
            again = co_await std::move(fetching);
        } catch (...) {
        }
        if (!(again && stillMine() && applyUnavailableGroup(*again)) && stillMine()) {
            const bool unconfirmed = isUnconfirmedStatus(failure);
            update([unconfirmed](ChatGroupSettingsState &s) { s.loadError = ChatGroupSettingsLoadError { unconfirmed }; });
        }
    }
    // Only the latest load clears the flag, so an older one can't hide the progress of a newer.
    // isCurrent() is left out on purpose of the condition: loading ends even after the session has
    // changed.
    if (self && self->m_loadGeneration == generation)
        self->update([](ChatGroupSettingsState &s) { s.loading = false; });
}

// Throws the first failure for load() to handle. It returns quietly when the load is stale, the
// group is unavailable or a newer detail is already on screen.
QCoro::Task<void> ChatGroupSettingsViewModel::loadSteps(qint64 generation, GroupAccessState accessBefore)
{
    const QPointer<ChatGroupSettingsViewModel> self(this);
    ProviderContainer *container = &m_context->container();
    const auto stillMine = [self, generation] { return self && self->isCurrent() && self->m_loadGeneration == generation; };
    const std::shared_ptr<ChatGroupRepository> repository = container->read(chatGroupRepositoryProvider);
    const qint64 groupId = chatGroupId();

    std::exception_ptr detailFailure;
    auto fetching = awaitChatGroupSettingsStep("detail", repository->fetchDetail(groupId), detailFailure);
    const std::optional<ChatGroupDetail> detail = co_await std::move(fetching);
    // An empty result means the step recorded its exception, so detailFailure is set here and can
    // be rethrown.
    if (!detail)
        std::rethrow_exception(detailFailure);
    if (!stillMine())
        co_return;
    const QString imGroupId = detail->providerGroupId.value_or(QString()).trimmed();
    // Only a fully active answer confirms access; an ended one is handled by
    // applyUnavailableGroup() just below.
    if (!imGroupId.isEmpty() && detail->status == kActive && detail->membershipStatus == kActive)
        container->read(groupAccessProvider.notifier())->confirm(*detail, accessBefore.entry(imGroupId));
    if (applyUnavailableGroup(*detail))
        co_return;

    // All five steps hold a reference to this variable, so each must have finished before this
    // frame goes away. That is why the rethrow waits until after the last co_await.
    std::exception_ptr first;
    // Every step starts before the first is awaited, so the five reads run together.
    auto preferenceStep = awaitChatGroupSettingsStep(
        "conversation_preference", repository->fetchConversationPreference(groupId), first);
    auto nicknameStep
        = awaitChatGroupSettingsStep("member_nickname_preference", chatGroupSettingsNicknameSwitch(container, groupId), first);
    auto membersStep
        = awaitChatGroupSettingsStep("members", repository->fetchMembers(groupId, kActive, ChatGroupMemberQuery {}), first);
    // The request above brings one cursor page, which need not contain the owner or every admin,
    // so these two roles are asked for separately and merged below.
    auto ownersStep = awaitChatGroupSettingsStep("owner_members",
        repository->fetchMembers(groupId, kActive, ChatGroupMemberQuery { {}, {}, QStringLiteral("owner") }), first);
    auto adminsStep = awaitChatGroupSettingsStep("admin_members",
        repository->fetchMembers(groupId, kActive, ChatGroupMemberQuery { {}, {}, QStringLiteral("admin") }), first);
    const std::optional<ChatGroupConversationPreference> preference = co_await std::move(preferenceStep);
    const std::optional<bool> nickname = co_await std::move(nicknameStep);
    const std::optional<CursorPage<ChatGroupMember>> members = co_await std::move(membersStep);
    const std::optional<CursorPage<ChatGroupMember>> owners = co_await std::move(ownersStep);
    const std::optional<CursorPage<ChatGroupMember>> admins = co_await std::move(adminsStep);
    // Past this point each optional holds a value, which is what makes the dereferences below
    // valid.
    if (first)
        std::rethrow_exception(first);
    // The detail was fetched before the other five reads, and a newer one may have been stored
    // since. With 9 on screen and 8 fetched, the whole result is dropped, including members and
    // preference; an equal version is applied.
    if (!stillMine() || (state().detail && state().detail->version > detail->version))
        co_return;
    container->read(chatGroupTitleOverridesProvider.notifier())->cache(*detail);
    container->read(chatGroupConversationRemarksProvider.notifier())->offer(imGroupId, preference->conversationRemark);
    if (!imGroupId.isEmpty())
        container->read(conversationPinsProvider.notifier())
            ->offer(ImConversationKey::group(imGroupId), preference->pinned, preference->version);
    // One update for all four values, so the page does not show a new detail beside old members or
    // an old preference.
    update([&](ChatGroupSettingsState &s) {
        s.detail = *detail;
        s.members = mergeChatGroupMemberPages(admins->items, owners->items, members->items);
        s.preference = *preference;
        s.showMemberNickname = *nickname;
    });
}

// Refuses without a toast, so a caller learns of it only from the false result.
QCoro::Task<bool> ChatGroupSettingsViewModel::guard(std::function<QCoro::Task<void>()> action, std::optional<QString> success)
{
    if (state().busy || !isCurrent() || accessEnded())
        co_return false;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    // Set before the first co_await, so a second action started while this one waits is refused.
    update([](ChatGroupSettingsState &s) { s.busy = true; });
    bool done = false;
    // A failure shows through showActionError(); one that arrives after the session moved on shows nowhere.
    auto running = runAction([&done, action = std::move(action)](ScreenAction &) -> QCoro::Task<void> {
        co_await action();
        // Reached only when the action did not throw. The lambda writes to a local of this frame,
        // which stays alive because the run is awaited here.
        done = true;
    });
    co_await std::move(running);
    if (self && done && self->isCurrent() && success)
        self->m_context->toast(*success, ToastKind::success);
    // Cleared after failure as well as success, and even when the session has moved on; left set,
    // it would block every later action on the page.
    if (self)
        self->update([](ChatGroupSettingsState &s) { s.busy = false; });
    co_return done;
}
