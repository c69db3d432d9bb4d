/*
 * Searches for accounts by keyword and blocks a chosen one. Search and block each hold their own
 * cancel token, so starting one does not disturb the other. Both mark their start in the state,
 * await the repository, then check that the view model still exists before settling the state. A
 * successful block finally tells the rest of the app, through the change bus and shared providers,
 * that the relationship changed.
 */
#include "viewmodels/mine/add_blocked_user_view_model.h"

#include "api/client/api_exception.h"
#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/mine/mine_account_repository.h"
#include "api/mine/mine_account_repository_providers.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/friends/friend_contact_matches_notifier.h"
#include "stores/friends/relationship_change.h"
#include "utils/text.h"
#include "viewmodels/messages/message_center_summary_providers.h"

#include <QUuid>

namespace {

// The error must not be null, since rethrowing a null exception_ptr is undefined; both callers
// test it first.
bool isCancelledRequest(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        return exception.type() == ApiExceptionType::cancelled;
    } catch (...) {
    }
    return false;
}

} // namespace

AddBlockedUserViewModel::AddBlockedUserViewModel(ProviderContainer &container)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
    , m_friends(container.read(friendRepositoryProvider))
    , m_account(container.read(mineAccountRepositoryProvider))
{
}

AddBlockedUserViewModel::~AddBlockedUserViewModel()
{
    // Requests may still be running when the page closes; their coroutines then resume, find the
    // guarded pointer null and leave.
    if (m_searchToken)
        m_searchToken->cancel(QStringLiteral("page disposed"));
    if (m_blockToken)
        m_blockToken->cancel(QStringLiteral("page disposed"));
}

void AddBlockedUserViewModel::showActionError(const QString &message)
{
    toast(message);
}

void AddBlockedUserViewModel::toast(const QString &message)
{
    AddBlockedUserState next = state();
    next.toast = message;
    ++next.toastSerial;
    setState(std::move(next));
}

void AddBlockedUserViewModel::clearInputError()
{
    if (state().inputError.isEmpty())
        return;
    AddBlockedUserState next = state();
    next.inputError.clear();
    setState(std::move(next));
}

QCoro::Task<void> AddBlockedUserViewModel::search(QString keyword)
{
    const QString trimmed = Text::trim(keyword);
    // The length counts UTF-16 code units after trimming: 64 pass, 65 do not. A rejected keyword
    // returns before the cancel below, so a running search and earlier results stay.
    if (trimmed.isEmpty() || trimmed.size() > kMaxKeywordLength) {
        AddBlockedUserState next = state();
        next.inputError = QString::fromUtf16(trimmed.isEmpty() ? kEmptyKeyword : kLongKeyword);
        setState(std::move(next));
        co_return;
    }
    if (m_searchToken)
        m_searchToken->cancel(QStringLiteral("new search"));
    const CancelTokenPtr token = CancelToken::create();
    m_searchToken = token;
    // If a first search holds 1 and a second raises the counter to 2, the first resumes with 1 and
    // leaves, so it cannot clear the searching flag that now belongs to the second.
    const quint64 generation = ++m_searchGeneration;
    AddBlockedUserState next = state();
    next.searching = true;
    next.inputError.clear();
    next.results.reset();
    setState(std::move(next));
    const QPointer<AddBlockedUserViewModel> self(this);
    // The local copy keeps the repository alive across the await even if the view model is
    // destroyed meanwhile.
    const auto friends = m_friends;
    std::optional<CursorPage<FriendCandidate>> page;
    std::exception_ptr failure;
    try {
        auto request = friends->searchFriendCandidates(trimmed, token);
        page = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != self->m_searchGeneration || token->isCancelled())
        co_return;
    // Read afresh after the await, because a block or a toast may have changed the state in
    // between.
    AddBlockedUserState settled = self->state();
    settled.searching = false;
    // After a failure the results stay none, as they were reset at the start.
    if (page)
        settled.results = page->items;
    self->setState(std::move(settled));
    if (failure && !isCancelledRequest(failure))
        self->toast(ScreenActionRunner::messageOf(failure, QString::fromUtf16(kSearchFailed)));
}

QCoro::Task<bool> AddBlockedUserViewModel::block(FriendCandidate candidate)
{
    // A second tap on a candidate whose block is still running does nothing.
    if (state().pending.contains(candidate.id))
        co_return false;
    if (m_blockToken)
        m_blockToken->cancel(QStringLiteral("new block action"));
    const CancelTokenPtr token = CancelToken::create();
    m_blockToken = token;
    AddBlockedUserState next = state();
    next.pending.insert(candidate.id);
    setState(std::move(next));
    const QPointer<AddBlockedUserViewModel> self(this);
    const auto account = m_account;
    const QString id = QString::number(candidate.id);
    std::exception_ptr failure;
    try {
        auto request = account->blockUser(id, QUuid::createUuid().toString(QUuid::WithoutBraces), token);
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    AddBlockedUserState settled = self->state();
    // Removed before the cancellation test: when blocking 8 cancels the block of 7, 7 must still
    // leave pending, or it could not be tried again.
    settled.pending.remove(candidate.id);
    self->setState(std::move(settled));
    if (token->isCancelled())
        co_return false;
    if (failure) {
        if (!isCancelledRequest(failure))
            self->toast(ScreenActionRunner::messageOf(failure, QString::fromUtf16(kBlockFailed)));
        co_return false;
    }
    // The steps below use the container directly rather than through self; it outlives the view
    // model.
    ProviderContainer &container = self->m_container;
    EntityChangeBus &changes = *container.read(entityChangeBusProvider);
    // The friend list, the requests and their count, and what acts on the user read themselves again.
    RelationshipChange::publish(changes, candidate.id);
    container.read(friendContactMatchesProvider.notifier())->clear();
    refreshMessageCenterSummary(container);
    changes.publish(EntityChange { EntityChange::kUser, id, EntityChange::kBlocked, true });
    co_return true;
}
