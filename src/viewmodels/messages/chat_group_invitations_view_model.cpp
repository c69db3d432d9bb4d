/*
 * Runs the screen of received and sent chat group invitations: two paged lists, the decisions on
 * their rows, and the wait for membership that follows an acceptance. decide() sends the answer,
 * reloads both lists and hands over to waitForMembership(), which writes the join progress into
 * the state; enterReadyGroup() later reads that progress to open the chat. Rows with a request
 * under way are marked in the state's id sets. After an await, code has to check that its action
 * or the holder is still current before it touches members.
 */
#include "viewmodels/messages/chat_group_invitations_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_readiness_providers.h"
#include "stores/paging/paged_store_binding.h"
#include "viewmodels/messages/message_center_summary_providers.h"
#include "api/client/api_exception.h"
#include "async/cancel_token.h"
#include "async/cancelled_error.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "platform/http/request_ids.h"
#include "services/chat/chat_group_readiness_service.h"
#include "stores/paging/paged_store.h"
#include "utils/text.h"

#include <QPointer>

namespace {

// The repository is asked for at each page request, not once per store, so a page loads through
// whatever repository the getter returns at that time.
std::shared_ptr<PagedStore> invitationStore(
    std::function<std::shared_ptr<ChatGroupRepository>()> repository, QString direction)
{
    PagedStore::Options options;
    options.load = [repository, direction](PageRequest request) -> QCoro::Task<PagedPage> {
        const std::shared_ptr<ChatGroupRepository> source = repository();
        const bool incoming = direction == QLatin1String("incoming");
        // Received invitations are asked for as pending only and filtered again below; sent ones
        // come with any status.
        const std::optional<QString> status = incoming ? std::optional(QStringLiteral("pending")) : std::nullopt;
        const CursorPage<ChatGroupInvitationSummary> page
            = co_await source->fetchInvitations(direction, status, request.cursor);
        PagedPage erased;
        for (const ChatGroupInvitationSummary &item : page.items)
            if (!incoming || item.isPending())
                erased.items.append(PagedItem { QString::number(item.id), QVariant::fromValue(item) });
        // Another page needs both the flag and a usable cursor: hasMore with a cursor of only
        // blanks ends the list instead of requesting a page with an empty cursor.
        if (page.hasMore && page.nextCursor && !Text::trim(*page.nextCursor).isEmpty())
            erased.nextCursor = Text::trim(*page.nextCursor);
        co_return erased;
    };
    options.repeats = PagedStore::Repeats::LatestContent;
    return std::make_shared<PagedStore>(std::move(options));
}

QString invitationFailureText(std::exception_ptr failure, const QString &fallback)
{
    // Rethrowing is how the stored exception gets its type back: an ApiException shows its own
    // message, anything else the caller's fallback.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return error.message();
    } catch (...) {
    }
    return fallback;
}

} // namespace

QString ChatGroupInvitationJoinProgress::statusText() const
{
    // The order decides which text wins: a running wait comes before an error, and an error before
    // a result.
    if (isWaiting)
        return QStringLiteral("邀请已接受，正在等待成员身份同步…");
    if (errorMessage)
        return *errorMessage;
    // Without a result the state counts as syncing, which leaves the switch for the last text.
    switch (result ? result->state : ChatGroupReadinessState::syncing) {
    case ChatGroupReadinessState::ready:
        return QStringLiteral("成员身份已同步，可以进入群聊");
    case ChatGroupReadinessState::failed:
        return QStringLiteral("成员身份同步失败，尚不能进入群聊");
    case ChatGroupReadinessState::timedOut:
        return QStringLiteral("同步已超过 1 分钟，尚未确认完成");
    case ChatGroupReadinessState::syncing:
        break;
    }
    return QStringLiteral("成员身份仍在同步中");
}

ChatGroupInvitationsViewModel::Dependencies ChatGroupInvitationsViewModel::dependenciesFrom(ProviderContainer &container)
{
    // The getters keep this pointer and read a provider at each call, so the container must
    // outlive the dependencies. The toast, enter and polling members are left for the caller to
    // fill.
    ProviderContainer *providers = &container;
    Dependencies deps;
    deps.repository = [providers] { return providers->read(chatGroupRepositoryProvider); };
    deps.readiness = [providers] { return providers->read(chatGroupReadinessServiceProvider); };
    deps.identity = [providers] { return providers->read(sessionIdentityProvider); };
    deps.refreshSummary = [providers] { providers->invalidate(messageCenterSummaryProvider); };
    return deps;
}

// The base is initialised before the members, so it gets the identity getter before dependencies
// is moved from. The stores read m_deps and so must be declared after it. A tab out of range is
// clamped: 5 opens 1, -3 opens 0.
ChatGroupInvitationsViewModel::ChatGroupInvitationsViewModel(Dependencies dependencies, int initialTab, QObject *parent)
    : ScreenStateHolder<ChatGroupInvitationsState>(ChatGroupInvitationsState { .selected = std::clamp(initialTab, 0, 1) },
        dependencies.identity, std::chrono::milliseconds(0), {}, parent)
    , m_deps(std::move(dependencies))
    , m_incoming(invitationStore(m_deps.repository, QStringLiteral("incoming")))
    , m_outgoing(invitationStore(m_deps.repository, QStringLiteral("outgoing")))
{
    if (m_deps.identity) {
        bindPagedStore(*m_incoming, m_deps.identity());
        bindPagedStore(*m_outgoing, m_deps.identity());
    }
}

ChatGroupInvitationsViewModel::~ChatGroupInvitationsViewModel()
{
    // Leaving the screen ends its wait without a word.
    if (m_readinessToken)
        m_readinessToken->cancel();
}

void ChatGroupInvitationsViewModel::showActionError(const QString &message)
{
    toast(message);
}

void ChatGroupInvitationsViewModel::toast(const QString &message, ToastKind kind) const
{
    if (m_deps.toast)
        m_deps.toast(message, kind);
}

QString ChatGroupInvitationsViewModel::decisionKey(qint64 invitationId, const QString &decision)
{
    // The same invitation and decision give the same key, so a repeated attempt is recognisable as
    // the same request. Rejecting 42 builds it from "chat-group-invitation:42:reject"; withdrawing
    // uses "cancel" as the decision.
    return RequestIds::stable(QStringLiteral("chat-group-invitation:%1:%2").arg(invitationId).arg(decision));
}

void ChatGroupInvitationsViewModel::select(int tab)
{
    ChatGroupInvitationsState next = state();
    next.selected = std::clamp(tab, 0, 1);
    setState(std::move(next));
}

void ChatGroupInvitationsViewModel::reloadLists()
{
    m_incoming->reloadFirstPage();
    m_outgoing->reloadFirstPage();
}

QCoro::Task<void> ChatGroupInvitationsViewModel::refreshSelected()
{
    // The local shared pointer keeps the store alive while its refresh is suspended.
    const std::shared_ptr<PagedStore> store = state().selected == 0 ? m_incoming : m_outgoing;
    co_await store->refresh();
}

// The pointer to member picks the set to change, so deciding and cancelling share this copy,
// change and publish step.
void ChatGroupInvitationsViewModel::setFlag(QSet<qint64> ChatGroupInvitationsState::*set, qint64 id, bool on)
{
    ChatGroupInvitationsState next = state();
    if (on)
        (next.*set).insert(id);
    else
        (next.*set).remove(id);
    setState(std::move(next));
}

void ChatGroupInvitationsViewModel::setProgress(std::optional<ChatGroupInvitationJoinProgress> progress)
{
    ChatGroupInvitationsState next = state();
    next.joinProgress = std::move(progress);
    setState(std::move(next));
}

QCoro::Task<void> ChatGroupInvitationsViewModel::decide(ChatGroupInvitationSummary invitation, QString decision)
{
    const qint64 id = invitation.id;
    // One guard per invitation, shared by deciding and withdrawing: a second tap inside 500 ms is dropped.
    auto body = [this, invitation, decision, id](ScreenAction &action) -> QCoro::Task<void> {
        // A request, or the membership wait after it, can outlast the 500 ms guard; the flag drops
        // taps on the row until then.
        if (state().deciding.contains(id))
            co_return;
        setFlag(&ChatGroupInvitationsState::deciding, id, true);
        const std::shared_ptr<ChatGroupRepository> repository = m_deps.repository();
        // The failure is only stored in the handler, so that its toast comes after the check that
        // the action is still current.
        std::exception_ptr failure;
        try {
            (void)co_await repository->decideInvitation(id, decision, decisionKey(id, decision));
            if (!action.current())
                co_return;
            if (decision == QLatin1String("reject")) {
                toast(QStringLiteral("已拒绝群聊邀请"), ToastKind::success);
            } else {
                // The lists reload before the wait, which can be long, so the accepted row needn't
                // stay pending on screen meanwhile. They reload once more below when the wait is
                // over.
                reloadLists();
                co_await waitForMembership(invitation);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!action.current())
            co_return;
        if (failure)
            toast(invitationFailureText(failure, kFailedText));
        // Reached after success and failure alike: a failed decision may mean that the row shown
        // is out of date.
        reloadLists();
        if (m_deps.refreshSummary)
            m_deps.refreshSummary();
        setFlag(&ChatGroupInvitationsState::deciding, id, false);
    };
    co_await runKeyedAction(QStringLiteral("invitation:%1").arg(id), std::chrono::milliseconds(500), std::move(body));
}

QCoro::Task<void> ChatGroupInvitationsViewModel::waitForMembership(ChatGroupInvitationSummary invitation)
{
    // One wait at a time: a second acceptance during a wait returns here, and the progress goes on
    // showing the first group.
    if (state().joinProgress && state().joinProgress->isWaiting)
        co_return;
    const std::shared_ptr<CancelToken> token = CancelToken::create();
    if (m_readinessToken)
        m_readinessToken->cancel();
    // Kept as a member so that the destructor can cancel the wait; the local copy lets the end of
    // this method tell whether the token is still its own.
    m_readinessToken = token;
    setProgress(ChatGroupInvitationJoinProgress { invitation, true, std::nullopt, std::nullopt });
    // The holder can be destroyed while the wait is suspended, so members are used again only
    // after this pointer has been checked.
    const QPointer<ChatGroupInvitationsViewModel> self(this);
    const std::shared_ptr<ChatGroupReadinessService> readiness = m_deps.readiness();
    // Stays empty when the wait is cancelled, which leaves the progress as it is and shows no
    // toast.
    std::optional<ChatGroupInvitationJoinProgress> outcome;
    try {
        const ChatGroupReadinessResult result
            = co_await readiness->waitUntilReady(invitation.chatGroupId, token, m_deps.polling);
        if (!self)
            co_return;
        outcome = ChatGroupInvitationJoinProgress { invitation, false, result, std::nullopt };
    } catch (const CancelledError &) {
    } catch (const ApiException &error) {
        outcome = ChatGroupInvitationJoinProgress { invitation, false, std::nullopt, error.message() };
    } catch (...) {
        outcome = ChatGroupInvitationJoinProgress {
            invitation, false, std::nullopt, QStringLiteral("加入状态检查失败，请手动刷新")
        };
    }
    if (!self)
        co_return;
    if (outcome) {
        setProgress(outcome);
        // Other outcomes, such as a timeout, get no toast and show through statusText().
        if (outcome->canEnterChat())
            toast(QStringLiteral("已加入群聊，可以进入聊天"), ToastKind::success);
    }
    // A newer wait may have stored its own token; clearing that one would leave the destructor
    // nothing to cancel.
    if (m_readinessToken == token)
        m_readinessToken.reset();
}

void ChatGroupInvitationsViewModel::enterReadyGroup()
{
    const std::optional<ChatGroupInvitationJoinProgress> &progress = state().joinProgress;
    if (!progress || !progress->canEnterChat() || !m_deps.enter)
        return;
    // The result is dereferenced without a check of its own, so canEnterChat() must be true only
    // when there is one.
    const ChatGroupDetail &detail = progress->result->detail;
    // The conversation opens by the provider's group id, with the numeric id and name passed
    // along; if it is absent or blank, nothing opens.
    const QString chatGroupId = Text::trim(detail.providerGroupId.value_or(QString()));
    if (chatGroupId.isEmpty())
        return;
    m_deps.enter(AppRoutes::groupConversationPath(chatGroupId, detail.id, detail.name));
}

QCoro::Task<void> ChatGroupInvitationsViewModel::cancel(ChatGroupInvitationSummary invitation)
{
    const qint64 id = invitation.id;
    auto body = [this, invitation, id](ScreenAction &action) -> QCoro::Task<void> {
        // Whether the invitation can be withdrawn is judged from the copy the caller passed, not
        // from the list as it is now.
        if (!invitation.canCancelLegacy() || state().cancelling.contains(id))
            co_return;
        setFlag(&ChatGroupInvitationsState::cancelling, id, true);
        const std::shared_ptr<ChatGroupRepository> repository = m_deps.repository();
        std::exception_ptr failure;
        try {
            (void)co_await repository->cancelInvitation(id, decisionKey(id, QStringLiteral("cancel")));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!action.current())
            co_return;
        if (failure) {
            toast(invitationFailureText(failure, kCancelFailedText));
        } else {
            // Only a success reloads the lists here; after a failure the rows stay as they were
            // and the toast gives the reason.
            reloadLists();
            toast(QStringLiteral("已撤回群聊邀请"), ToastKind::success);
        }
        // Cleared on failure too, so that the withdrawal can be tried again.
        setFlag(&ChatGroupInvitationsState::cancelling, id, false);
    };
    co_await runKeyedAction(QStringLiteral("invitation:%1").arg(id), std::chrono::milliseconds(500), std::move(body));
}
