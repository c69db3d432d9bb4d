/*
 * Loads a group's detail, checks by timer whether its chat has become available, and runs the
 * join, leave, check and open actions, publishing everything as one page state. Two counters
 * discard stale work: the load ticket lets only the newest load write, and the check generation
 * voids checks begun before it was raised. Loads fill loadedDetail and checks fill latestDetail,
 * which a successful load clears. The coroutine methods hold a QPointer and test it after an await
 * before touching members, since the object may be gone by then. Dialogs, toasts and navigation go
 * through hooks set by the owner.
 */
#include "viewmodels/messages/chat_group_detail_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/client/api_exception.h"
#include "async/cancel_token.h"
#include "async/cancelled_error.h"
#include "async/fire_and_forget.h"
#include "async/shared_task.h"
#include "constants/routes/app_routes.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "services/chat/chat_group_readiness_providers.h"
#include "services/chat/chat_group_readiness_service.h"
#include "stores/groups/group_override_providers.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_refresh_providers.h"
#include "utils/clock.h"
#include "utils/json_read.h"
#include "utils/text.h"
#include "viewmodels/messages/chat_group_detail_rules.h"
#include "viewmodels/messages/chat_group_management_lists_view_model.h"
#include "viewmodels/messages/im_conversation_view_model.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

#include <QPointer>

namespace {

// Rethrowing is how the type behind the pointer is recovered. The pointer must hold an exception,
// as rethrowing a null one is undefined; the caller uses it only when the fetch threw. Connection
// errors and timeouts blame the network, and everything else falls through to the general text.
QString checkFailureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        if (exception.type() == ApiExceptionType::connection || exception.type() == ApiExceptionType::timeout)
            return QStringLiteral("网络连接异常，请检查网络后重试");
    } catch (...) {
    }
    return QStringLiteral("暂时无法确认聊天状态，请稍后重试");
}

} // namespace

// Sets up the listeners and the starting refresh value; the first load waits for start(). The
// container and the clock must outlive this object, and the identity callback handed to the base
// class refers to the container too.
ChatGroupDetailViewModel::ChatGroupDetailViewModel(ProviderContainer &container, qint64 chatGroupId,
    std::optional<ChatGroupInviteRouteContext> invite, Clock &clock, QObject *parent)
    : ScreenStateHolder(
        ChatGroupDetailPageState {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
    , m_chatGroupId(chatGroupId)
    , m_invite(std::move(invite))
    , m_clock(clock)
{
    const QPointer<ChatGroupDetailViewModel> self(this);
    m_container.listen(
        this, chatGroupNoticeOverridesProvider,
        [self](const QHash<qint64, QString> &notices) {
            if (!self)
                return;
            const auto found = notices.constFind(self->m_chatGroupId);
            // Stays empty when the map has no entry for this group, so an override that was
            // removed also disappears from the state.
            std::optional<QString> notice;
            if (found != notices.constEnd())
                notice = *found;
            self->update([&](ChatGroupDetailPageState &state) { state.noticeOverride = notice; });
        },
        true);
    m_container.listen(this, chatGroupMembershipRefreshProvider, [self](const QHash<qint64, qint64> &generations) {
        if (!self)
            return;
        const qint64 value = ChatGroupMembershipRefreshCoordinator::generation(generations, self->m_chatGroupId);
        // The map covers other groups as well, so a change that leaves this group's generation
        // alone must not reload. The new value is stored before the reload, which keeps one
        // generation from loading twice.
        if (value == self->state().refreshValue)
            return;
        self->update([&](ChatGroupDetailPageState &state) { state.refreshValue = value; });
        self->reloadDetail();
    });
    // The present generation is the baseline: refreshes counted before this object existed are
    // covered by the first load and need no extra one.
    const qint64 value = ChatGroupMembershipRefreshCoordinator::generation(
        m_container.read(chatGroupMembershipRefreshProvider), m_chatGroupId);
    update([&](ChatGroupDetailPageState &state) { state.refreshValue = value; });
}

ChatGroupDetailViewModel::~ChatGroupDetailViewModel()
{
    cancelScheduledChecks();
    // The readiness wait runs in a service, and cancelling its token is how it learns that nobody
    // needs the result.
    if (m_readinessToken)
        m_readinessToken->cancel();
}

SessionIdentity ChatGroupDetailViewModel::identity() const
{
    return m_container.read(sessionIdentityProvider);
}

// Equal identities are not enough: the session must also be signed in and not in the course of
// ending.
bool ChatGroupDetailViewModel::isSessionCurrent(const SessionIdentity &identity) const
{
    return m_container.read(sessionIdentityProvider) == identity
        && m_container.read(sessionStoreProvider).isAuthenticated()
        && !m_container.read(sessionTerminationBarrierProvider);
}

// Works on a copy and then sets the whole state. The change must not call update() itself, because
// the outer copy would overwrite what the inner call wrote.
void ChatGroupDetailViewModel::update(const std::function<void(ChatGroupDetailPageState &)> &change)
{
    ChatGroupDetailPageState next = state();
    change(next);
    setState(std::move(next));
}

void ChatGroupDetailViewModel::toast(const QString &message, ToastKind kind) const
{
    if (m_hooks.toast && !message.isEmpty())
        m_hooks.toast(message, kind);
}

void ChatGroupDetailViewModel::showActionError(const QString &message)
{
    toast(message);
}

void ChatGroupDetailViewModel::start()
{
    reloadDetail();
}

void ChatGroupDetailViewModel::reloadDetail()
{
    // Raising the ticket first makes a load in flight outdated. With loads 1 and 2 running, the
    // answer to 1 is dropped even if it arrives last.
    fireAndForget(load(++m_loadTicket));
}

QCoro::Task<void> ChatGroupDetailViewModel::load(quint64 ticket)
{
    const QPointer<ChatGroupDetailViewModel> self(this);
    const SessionIdentity started = identity();
    std::optional<ChatGroupDetail> detail;
    std::exception_ptr failure;
    try {
        auto fetching = m_container.read(chatGroupRepositoryProvider)->fetchDetail(m_chatGroupId);
        detail = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // The pointer is tested first, because the ticket is a member and can't be read once the
    // object is gone.
    if (!self || ticket != m_loadTicket || self->identity() != started)
        co_return;
    if (!detail) {
        // A reload that fails keeps the detail on screen.
        if (!state().loadedDetail)
            update([](ChatGroupDetailPageState &state) {
                state.loading = false;
                state.loadFailed = true;
            });
        co_return;
    }
    takeLoadedDetail(std::move(*detail));
}

// Takes the result of a load. The first detail may start the timed checks; a later one ends them
// for good by setting checkDone.
void ChatGroupDetailViewModel::takeLoadedDetail(ChatGroupDetail detail)
{
    // Has to be read before the update below fills loadedDetail.
    const bool hadDetail = state().loadedDetail.has_value();
    if (hadDetail)
        cancelScheduledChecks();
    update([&](ChatGroupDetailPageState &state) {
        state.loading = false;
        state.loadFailed = false;
        if (hadDetail) {
            state.checking = false;
            state.checkDone = true;
        }
        state.loadedDetail = std::move(detail);
        // A check's result from before this load must not outlast it.
        state.latestDetail.reset();
    });
    // After a reload checkDone is already set, so this call returns at its first test.
    scheduleChecks(*state().detail());
}

void ChatGroupDetailViewModel::scheduleChecks(const ChatGroupDetail &detail)
{
    // checksScheduled keeps the pair of timers from being started twice, and checkDone keeps them
    // from starting after a manual check or a reload.
    if (state().checksScheduled || state().checkDone || !ChatGroupDetailRules::canCheckChat(detail))
        return;
    update([](ChatGroupDetailPageState &state) {
        state.checksScheduled = true;
        state.checking = true;
    });
    // Each timer keeps the generation of its scheduling, so a callback that still runs after a
    // cancel carries an old number and checkChat gives up.
    const quint64 generation = m_checkGeneration;
    const QPointer<ChatGroupDetailViewModel> self(this);
    m_firstCheckTimer = m_clock.createTimer();
    connect(m_firstCheckTimer.get(), &ClockTimer::timeout, this, [self, generation] {
        if (!self)
            return;
        // The coroutine gets its values as parameters, which are copied into its frame. Captures
        // would live in this temporary lambda, which is destroyed while the coroutine is still
        // suspended.
        fireAndForget([](QPointer<ChatGroupDetailViewModel> owner, quint64 g) -> QCoro::Task<void> {
            if (owner)
                (void)co_await owner->checkChat(g);
        }(self, generation));
    });
    m_firstCheckTimer->start(kFirstCheck, true);
    m_secondCheckTimer = m_clock.createTimer();
    connect(m_secondCheckTimer.get(), &ClockTimer::timeout, this, [self, generation] {
        if (!self)
            return;
        fireAndForget([](QPointer<ChatGroupDetailViewModel> owner, quint64 g) -> QCoro::Task<void> {
            if (!owner)
                co_return;
            (void)co_await owner->checkChat(g);
            // The second check is the last, so it ends the checking state even if it failed or
            // found no access. The generation test leaves the flags alone when a manual check, a
            // reload or a settled result took over meanwhile.
            if (owner && owner->m_checkGeneration == g)
                owner->update([](ChatGroupDetailPageState &state) {
                    state.checking = false;
                    state.checkDone = true;
                });
        }(self, generation));
    });
    m_secondCheckTimer->start(kSecondCheck, true);
}

// Stopping the timers alone would miss a check whose request is already on its way; raising the
// generation makes that one drop its answer. Code that starts a check afterwards must read the
// generation after this call.
void ChatGroupDetailViewModel::cancelScheduledChecks()
{
    ++m_checkGeneration;
    if (m_firstCheckTimer)
        m_firstCheckTimer->stop();
    if (m_secondCheckTimer)
        m_secondCheckTimer->stop();
}

bool ChatGroupDetailViewModel::isCurrentCheck(quint64 generation, const SessionIdentity &identity) const
{
    return generation == m_checkGeneration && isSessionCurrent(identity);
}

bool ChatGroupDetailViewModel::canNavigateAfterCheck(const SessionIdentity &identity) const
{
    // Without a routeIsCurrent hook the route counts as current. The test keeps a slow answer from
    // pushing the chat over a page the user has since moved to.
    return isSessionCurrent(identity) && (!m_hooks.routeIsCurrent || m_hooks.routeIsCurrent());
}

// Runs one check after any fetch in progress, so two registered checks don't overlap. Without a
// generation it takes the current one. The result is empty when the check was outdated, not needed
// or failed.
QCoro::Task<std::optional<ChatGroupDetail>> ChatGroupDetailViewModel::checkChat(std::optional<quint64> generation)
{
    const QPointer<ChatGroupDetailViewModel> self(this);
    const quint64 g = generation.value_or(m_checkGeneration);
    // The local shared pointer keeps the running task alive while this waits, even if its owner
    // clears m_latestFetch first.
    if (const auto running = m_latestFetch) {
        auto waiting = running->wait();
        (void)co_await std::move(waiting);
    }
    if (!self || g != m_checkGeneration)
        co_return std::nullopt;
    // Looked up again after the wait, because the fetch just awaited may have settled the question
    // and made another request needless.
    const ChatGroupDetail *detail = state().detail();
    if (!detail || !ChatGroupDetailRules::canCheckChat(*detail))
        co_return std::nullopt;
    auto fetch = std::make_shared<SharedTask<std::optional<ChatGroupDetail>>>(fetchLatestDetail(g));
    m_latestFetch = fetch;
    auto waiting = fetch->wait();
    std::optional<ChatGroupDetail> result = co_await std::move(waiting);
    if (!self)
        co_return std::nullopt;
    // Clears only its own entry, since another check may have stored a newer fetch by now.
    if (m_latestFetch == fetch)
        m_latestFetch.reset();
    co_return result;
}

// Fetches the detail for a check and stores it as latestDetail. It does not register itself in
// m_latestFetch; checkChat does that for the fetches that others should wait for.
QCoro::Task<std::optional<ChatGroupDetail>> ChatGroupDetailViewModel::fetchLatestDetail(quint64 generation)
{
    const QPointer<ChatGroupDetailViewModel> self(this);
    const SessionIdentity started = identity();
    if (!isCurrentCheck(generation, started))
        co_return std::nullopt;
    std::optional<ChatGroupDetail> detail;
    std::exception_ptr failure;
    try {
        auto fetching = m_container.read(chatGroupRepositoryProvider)->fetchDetail(m_chatGroupId);
        detail = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // An outdated answer is dropped without an error text, so callers can tell it from a failed
    // request by checkError.
    if (!self || !isCurrentCheck(generation, started))
        co_return std::nullopt;
    if (!detail) {
        const QString text = checkFailureText(failure);
        update([&](ChatGroupDetailPageState &state) { state.checkError = text; });
        co_return std::nullopt;
    }
    // Settled means either that access is there or that group or membership is no longer active;
    // in both cases further checks have nothing to find.
    const bool settled = !ChatGroupDetailRules::canCheckChat(*detail);
    // This raises the generation, so callers that go on afterwards compare the session and not the
    // generation.
    if (settled)
        cancelScheduledChecks();
    update([&](ChatGroupDetailPageState &state) {
        state.latestDetail = *detail;
        state.checkError.reset();
        if (settled) {
            state.checking = false;
            state.checkDone = true;
        }
    });
    co_return detail;
}

QCoro::Task<void> ChatGroupDetailViewModel::manualCheck()
{
    if (state().busy || state().checking || m_latestFetch)
        co_return;
    const QPointer<ChatGroupDetailViewModel> self(this);
    const SessionIdentity started = identity();
    // Comes before checkChat, which then picks up the new generation; the other way round the
    // manual check would void itself.
    cancelScheduledChecks();
    update([](ChatGroupDetailPageState &state) {
        state.busy = true;
        state.checking = true;
        state.checkDone = true;
        state.checkError.reset();
    });
    auto checking = checkChat(std::nullopt);
    const std::optional<ChatGroupDetail> detail = co_await std::move(checking);
    if (!self)
        co_return;
    // Access is tested here so that a check that finds none ends quietly; navigateToChat would
    // show a toast instead.
    if (detail && canNavigateAfterCheck(started) && ChatGroupDetailRules::hasChatAccess(*detail))
        navigateToChat(*detail);
    update([](ChatGroupDetailPageState &state) {
        state.busy = false;
        state.checking = false;
    });
}

// Fetches the detail anew before entering, so a page that has gone stale doesn't lead into a chat
// the user has lost.
QCoro::Task<void> ChatGroupDetailViewModel::openChat()
{
    if (state().busy || state().checking || m_latestFetch)
        co_return;
    const QPointer<ChatGroupDetailViewModel> self(this);
    const SessionIdentity started = identity();
    cancelScheduledChecks();
    update([](ChatGroupDetailPageState &state) {
        state.busy = true;
        state.checkDone = true;
        state.checkError.reset();
    });
    // Calls the fetch directly, because checkChat turns away a detail that already has access,
    // which is the usual case for this button.
    auto fetching = fetchLatestDetail(m_checkGeneration);
    const std::optional<ChatGroupDetail> detail = co_await std::move(fetching);
    if (!self)
        co_return;
    if (canNavigateAfterCheck(started)) {
        if (!detail) {
            // checkError was cleared above, so it is set here only if this fetch failed; an
            // outdated fetch shows no toast.
            if (state().checkError)
                toast(*state().checkError);
        } else if (ChatGroupDetailRules::hasChatAccess(*detail)) {
            navigateToChat(*detail);
        }
    }
    update([](ChatGroupDetailPageState &state) { state.busy = false; });
}

void ChatGroupDetailViewModel::navigateToChat(const ChatGroupDetail &detail)
{
    const QString chatId = detail.providerGroupId ? Text::trim(*detail.providerGroupId) : QString();
    // Callers outside the checks also come here, such as the invite flow with the readiness
    // result, so access is tested once more on the detail actually used.
    if (!ChatGroupDetailRules::hasChatAccess(detail) || chatId.isEmpty()) {
        toast(QStringLiteral("聊天状态已变化，请重新检查"));
        return;
    }
    if (m_hooks.push)
        m_hooks.push(AppRoutes::groupConversationPath(chatId, detail.id, detail.name));
}

QCoro::Task<void> ChatGroupDetailViewModel::refreshDetail()
{
    const QPointer<ChatGroupDetailViewModel> self(this);
    const SessionIdentity started = identity();
    cancelScheduledChecks();
    update([](ChatGroupDetailPageState &state) {
        state.checking = false;
        state.checkDone = true;
    });
    // A fetch begun before the refresh may answer with older data, so it is waited for and a new
    // one follows.
    if (const auto running = m_latestFetch) {
        auto waiting = running->wait();
        (void)co_await std::move(waiting);
    }
    if (!self)
        co_return;
    auto fetching = fetchLatestDetail(m_checkGeneration);
    (void)co_await std::move(fetching);
    // The management lists refresh even if the detail fetch failed, as long as the session is the
    // same.
    if (self && isSessionCurrent(started) && m_listsRefresh)
        m_listsRefresh();
}

QCoro::Task<void> ChatGroupDetailViewModel::join()
{
    const ChatGroupDetail *shown = state().detail();
    if (!shown || state().busy)
        co_return;
    // Copied because the pointer leads into the state, which may be replaced while the application
    // sheet is open.
    const ChatGroupDetail detail = *shown;
    const QPointer<ChatGroupDetailViewModel> self(this);
    std::optional<QString> message;
    if (detail.joinPolicy == u"approval") {
        if (!m_hooks.askApplicationMessage)
            co_return;
        // The hook is copied into this coroutine's frame so that the callable, and whatever it
        // captured, lives as long as the coroutine it returns, even if the hooks are replaced.
        const auto askApplicationMessage = m_hooks.askApplicationMessage;
        auto asking = askApplicationMessage();
        message = co_await std::move(asking);
        // An empty text is an answer; only a dismissed sheet sends nothing.
        if (!self || !message)
            co_return;
    }
    if (m_invite) {
        auto redeeming = redeemInvite(detail, std::move(message));
        co_await std::move(redeeming);
    } else {
        auto changing = changeMembership(true, std::move(message), std::nullopt);
        co_await std::move(changing);
    }
}

QCoro::Task<void> ChatGroupDetailViewModel::leave()
{
    const ChatGroupDetail *shown = state().detail();
    if (!shown || state().busy)
        co_return;
    const ChatGroupDetail detail = *shown;
    if (detail.role == u"owner") {
        toast(QStringLiteral("群主不能退出自己创建的社群"));
        co_return;
    }
    const QPointer<ChatGroupDetailViewModel> self(this);
    if (!m_hooks.confirmLeave)
        co_return;
    const auto confirmLeave = m_hooks.confirmLeave;
    // The argument is true for a pending membership, where leaving withdraws an application rather
    // than quitting the group.
    auto confirming = confirmLeave(detail.membershipStatus == u"pending");
    const bool confirmed = co_await std::move(confirming);
    if (!self || !confirmed)
        co_return;
    auto changing = changeMembership(false, std::nullopt, detail);
    co_await std::move(changing);
}

QCoro::Task<void> ChatGroupDetailViewModel::changeMembership(
    bool join, std::optional<QString> applicationMessage, std::optional<ChatGroupDetail> leavingGroup)
{
    // Tested again because busy is not set while a dialog is open, so another action may have
    // started in the meantime.
    if (state().busy)
        co_return;
    const QPointer<ChatGroupDetailViewModel> self(this);
    update([](ChatGroupDetailPageState &state) { state.busy = true; });
    auto running = runAction([this, join, applicationMessage, leavingGroup](ScreenAction &action) -> QCoro::Task<void> {
        std::optional<Json> answer;
        // Leaving an active membership goes through the conversation list's view model; joining
        // and withdrawing an application go straight to the repository.
        if (!join && leavingGroup && leavingGroup->membershipStatus == u"active") {
            auto leaving = m_container.read(imConversationsProvider.notifier())->leaveGroup(*leavingGroup);
            answer = co_await action.wait(std::move(leaving));
        } else {
            auto changing
                = m_container.read(chatGroupRepositoryProvider)->setMembership(m_chatGroupId, join, applicationMessage);
            answer = co_await action.wait(std::move(changing));
        }
        // The conversation list's session changed meanwhile.
        if (!answer)
            co_return;
        reloadDetail();
        m_container.read(primaryTabRefreshProvider)->requestRefresh(PrimaryTabRefresh::groups);
        // An answer without a status becomes an empty string, which the message rules read as
        // joined or left.
        const Json *status = JsonRead::find(*answer, "membership_status");
        toast(ChatGroupDetailRules::membershipResultMessage(status ? JsonRead::textForm(*status) : QString(), join),
            ToastKind::success);
    });
    (void)co_await std::move(running);
    if (self)
        update([](ChatGroupDetailPageState &state) { state.busy = false; });
}

// Redeems the invite, then waits for the chat to become ready and enters it. The page stays busy
// for the whole wait, and busy is cleared once at the end for the early exits as well.
QCoro::Task<void> ChatGroupDetailViewModel::redeemInvite(
    ChatGroupDetail detail, std::optional<QString> applicationMessage)
{
    if (state().busy || !m_invite)
        co_return;
    const QPointer<ChatGroupDetailViewModel> self(this);
    update([](ChatGroupDetailPageState &state) { state.busy = true; });
    auto running = runAction(
        [this, detail, applicationMessage](ScreenAction &action) -> QCoro::Task<void> {
            // Code and key both come from the invite the page was opened with, so another try
            // after a failure sends the same key.
            auto redeeming = m_container.read(chatGroupRepositoryProvider)
                                 ->redeemInviteCode(m_invite->inviteCode, m_invite->idempotencyKey, applicationMessage);
            const Json answer = co_await action.wait(std::move(redeeming));
            reloadDetail();
            const Json *status = JsonRead::find(answer, "membership_status");
            // An application awaiting approval has no chat to wait for, so the flow ends here.
            if (status && JsonRead::textForm(*status) == u"pending") {
                toast(QStringLiteral("入群申请已提交"), ToastKind::success);
                co_return;
            }
            toast(JsonRead::lenientTrueOnly(answer, "already_joined") ? QStringLiteral("你已在群内")
                                                                      : QStringLiteral("已加入社群"));
            // One readiness wait counts at a time: an earlier one is cancelled before its token is
            // replaced. The local copy lets this run test its own token even after the member
            // holds a newer one.
            auto token = CancelToken::create();
            if (m_readinessToken)
                m_readinessToken->cancel();
            m_readinessToken = token;
            std::optional<ChatGroupReadinessResult> result;
            try {
                auto waiting = m_container.read(chatGroupReadinessServiceProvider)
                                   ->waitUntilReady(detail.id, token, ChatGroupReadinessPollingPolicy::standard());
                result = co_await action.wait(std::move(waiting));
            } catch (const CancelledError &) {
                co_return;
            }
            if (token->isCancelled())
                co_return;
            // The first reload ran before the wait and may show a group without a chat; this one
            // fetches the state after it.
            reloadDetail();
            if (result->canEnterChat())
                navigateToChat(result->detail);
            else if (result->state == ChatGroupReadinessState::timedOut)
                toast(QStringLiteral("已加入，聊天服务同步中，可稍后下拉刷新"));
            else
                toast(QStringLiteral("已加入，但聊天服务同步失败，请稍后刷新"));
        },
        QStringLiteral("加入失败，请稍后重试"));
    (void)co_await std::move(running);
    if (self)
        update([](ChatGroupDetailPageState &state) { state.busy = false; });
}

ChatGroupManagementListsViewModel *ChatGroupDetailViewModel::makeManagementLists(const QString &myRole) const
{
    // Each call makes a new object and passes no parent, so the caller has to take ownership.
    return new ChatGroupManagementListsViewModel(m_container, m_chatGroupId, myRole, m_clock);
}
