/*
 * Collects the user ids of a group's active members and pending applicants by running two cursor
 * scans side by side. refresh() opens a new generation, and its scans write into the one screen
 * state through merge() after each page and scanEnded() at the end. A newer refresh or the
 * destructor moves m_generation, which ends older actions, and settles m_done so that nobody keeps
 * waiting for them. A scope without management rights sends no request.
 */
#include "viewmodels/messages/chat_group_invite_exclusions_controller.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "async/fire_and_forget.h"
#include "models/chat/chat_group_join_application.h"
#include "models/chat/chat_group_member.h"
#include "utils/text.h"

#include <QHashFunctions>
#include <QSet>

// Covers the same two fields as the defaulted operator==, since equal scopes must hash alike; a
// field added to the scope belongs here too.
size_t qHash(const ChatGroupInviteExclusionScope &scope, size_t seed)
{
    return qHashMulti(seed, scope.canManageMembers, scope.chatGroupId);
}

ChatGroupInviteExclusionsController::ChatGroupInviteExclusionsController(
    std::shared_ptr<ChatGroupRepository> repository, ChatGroupInviteExclusionScope scope)
    : ScreenStateHolder(ChatGroupInviteExclusionsState {})
    , m_repository(std::move(repository))
    , m_scope(scope)
{
    // Must come before the first refresh(), whose actions are tied to the generation they began
    // under.
    setActionScope(ScreenAction::scopeOf<quint64>([this] { return m_generation; }));
    fireAndForget(refresh());
}

ChatGroupInviteExclusionsController::~ChatGroupInviteExclusionsController()
{
    ++m_generation;
    m_done.complete();
}

QCoro::Task<void> ChatGroupInviteExclusionsController::scansDone()
{
    return m_done.future();
}

QCoro::Task<void> ChatGroupInviteExclusionsController::refresh()
{
    ++m_generation;
    // An older refresh's waiters are released: its scans no longer count.
    m_done.complete();
    m_done = Completer<void>();
    // This run settles its own completer: after a newer refresh m_done is another one, and
    // completing that would release its waiters too early.
    Completer<void> done = m_done;
    if (!m_scope.canManageMembers) {
        ChatGroupInviteExclusionsState only;
        only.isLoading = false;
        only.serverValidationOnly = true;
        setState(only);
        done.complete();
        co_return;
    }
    setState(ChatGroupInviteExclusionsState {});
    co_await runSideAction([this](ScreenAction &action) -> QCoro::Task<void> {
        // Both scans start here, before the first await, so their pages may arrive interleaved.
        auto members = scan(ScanKind::members);
        auto applications = scan(ScanKind::applications);
        co_await std::move(members);
        co_await std::move(applications);
        action.ensureCurrent();
        // Read again after the awaits, because merge() and scanEnded() have replaced the state
        // meanwhile.
        ChatGroupInviteExclusionsState next = state();
        next.isLoading = false;
        setState(next);
    });
    done.complete();
}

// Appends ids in the order found, dropping those not above 0 and those already listed: [5] merged
// with [5, 0, 9] becomes [5, 9].
void ChatGroupInviteExclusionsController::merge(const QList<qint64> &ids)
{
    ChatGroupInviteExclusionsState next = state();
    for (const qint64 id : ids)
        if (id > 0 && !next.excludedUserIds.contains(id))
            next.excludedUserIds.append(id);
    // Stays true even if the other scan has ended; refresh() clears it after both.
    next.isLoading = true;
    next.serverValidationOnly = false;
    setState(next);
}

void ChatGroupInviteExclusionsController::scanEnded(ScanKind kind, bool failed)
{
    ChatGroupInviteExclusionsState next = state();
    (kind == ScanKind::members ? next.activeMembersLoaded : next.pendingApplicationsLoaded) = !failed;
    next.serverValidationOnly = false;
    // Once set, the flag stays until the next refresh resets the state, so a later success of the
    // other scan cannot hide a failure.
    next.hasPartialFailure = next.hasPartialFailure || failed;
    setState(next);
}

QCoro::Task<void> ChatGroupInviteExclusionsController::scan(ScanKind kind)
{
    auto body = [this, kind](ScreenAction &action) { return scanPages(action, kind); };
    auto failed = [this, kind](const ScreenActionFailure &) { scanEnded(kind, true); };
    co_await runSideAction(std::move(body), std::move(failed));
}

QCoro::Task<void> ChatGroupInviteExclusionsController::scanPages(ScreenAction &action, ScanKind kind)
{
    const std::shared_ptr<ChatGroupRepository> repository = m_repository;
    const qint64 groupId = m_scope.chatGroupId;
    QSet<QString> seen;
    std::optional<QString> cursor;
    while (true) {
        QList<qint64> ids;
        std::optional<QString> next;
        bool more = false;
        if (kind == ScanKind::members) {
            ChatGroupMemberQuery query;
            query.cursor = cursor;
            const std::optional<CursorPage<ChatGroupMember>> page
                = co_await action.attempt(repository->fetchMembers(groupId, QStringLiteral("active"), query));
            if (!page)
                break;
            for (const ChatGroupMember &member : page->items)
                if (member.status == QLatin1String("active"))
                    ids.append(member.userId);
            next = page->nextCursor;
            more = page->hasMore;
        } else {
            const std::optional<CursorPage<ChatGroupJoinApplication>> page = co_await action.attempt(
                repository->fetchJoinApplications(groupId, QStringLiteral("pending"), cursor));
            if (!page)
                break;
            for (const ChatGroupJoinApplication &application : page->items)
                if (application.status == QLatin1String("pending"))
                    ids.append(application.userId);
            next = page->nextCursor;
            more = page->hasMore;
        }
        merge(ids);
        const QString trimmed = Text::trim(next.value_or(QString()));
        // A repeated cursor would loop forever, so it ends the scan as loaded: with next cursors
        // A, B, A the third page is the last one fetched.
        if (!more || trimmed.isEmpty() || seen.contains(trimmed)) {
            scanEnded(kind, false);
            co_return;
        }
        seen.insert(trimmed);
        cursor = trimmed;
    }
    // Reached when an attempt gave no page; ids merged from earlier pages stay listed.
    scanEnded(kind, true);
}

const NotifierProviderFamily<ChatGroupInviteExclusionsController, ChatGroupInviteExclusionScope>
    chatGroupInviteExclusionsProvider
    = NotifierProviderFamily<ChatGroupInviteExclusionsController, ChatGroupInviteExclusionScope>::autoDispose(
        "chatGroupInviteExclusionsProvider", [](Ref &ref, const ChatGroupInviteExclusionScope &scope) {
            return std::make_shared<ChatGroupInviteExclusionsController>(ref.watch(chatGroupRepositoryProvider), scope);
        });
