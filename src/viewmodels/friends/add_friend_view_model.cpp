/*
 * Runs the add-friend page: two paged lists of candidates, recommendations and search results, and
 * the send or accept action on a candidate. Having a search store is what makes the search the
 * section in force; useKeyword() creates it and clearSearch() drops it, and both announce the
 * change after the state is set. A tap goes through pressCandidate(), which picks sendRequest() or
 * accept() by the shown relationship. Both mark the candidate busy, run under a key made from its
 * id, record the new relationship as an override and report through the toast. The listed
 * candidates themselves are not rewritten.
 */
#include "viewmodels/friends/add_friend_view_model.h"

#include "api/client/api_exception.h"
#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_request_summary.h"
#include "async/fire_and_forget.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/friends/relationship_change.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"
#include "utils/sets.h"
#include "utils/text.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

#include <QPointer>
#include <QUuid>

namespace {

// These texts are compared with a candidate's relationshipState and also written into the
// overrides, so both sources can be read alike.
constexpr QLatin1StringView kAddFriendNone("none");
constexpr QLatin1StringView kAddFriendFriend("friend");
constexpr QLatin1StringView kAddFriendOutgoing("outgoing_pending");
constexpr QLatin1StringView kAddFriendIncoming("incoming_pending");

// Packs typed candidates into the store's untyped items, with the id as the item's key. With pages
// false no cursor is passed on, so the list ends after this one page; the search uses that.
PagedPage addFriendCandidatePage(const CursorPage<FriendCandidate> &page, bool pages)
{
    PagedPage erased;
    erased.items.reserve(page.items.size());
    for (const FriendCandidate &candidate : page.items)
        erased.items.append(PagedItem { QString::number(candidate.id), QVariant::fromValue(candidate) });
    // A page that says it has more but names no cursor ends the list.
    if (pages && page.hasMore && page.nextCursor && !page.nextCursor->isEmpty())
        erased.nextCursor = page.nextCursor;
    return erased;
}

QString addFriendIdempotencyKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// The loader captures the container and not this holder, so a store that someone else still shares
// does not reach into a destroyed page. It reads the repository at each load instead of keeping
// one.
AddFriendViewModel::AddFriendViewModel(ProviderContainer &container, std::optional<QString> routeKeyword)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
{
    PagedStore::Options options;
    options.pageSize = 20;
    ProviderContainer *providers = &container;
    options.load = [providers](PageRequest request) -> QCoro::Task<PagedPage> {
        const std::shared_ptr<FriendRepository> friends = providers->read(friendRepositoryProvider);
        auto fetching = friends->fetchFriendRecommendations(request.cursor, request.cancelToken);
        const CursorPage<FriendCandidate> page = co_await std::move(fetching);
        co_return addFriendCandidatePage(page, true);
    };
    m_recommendations = std::make_shared<PagedStore>(std::move(options));
    bindPagedStore(*m_recommendations, container.read(sessionIdentityProvider));
    // The signal of useKeyword() fires here before anyone can be connected, so a new page has to
    // read searchResults() itself once.
    if (routeKeyword) {
        if (const QString trimmed = Text::trim(*routeKeyword); !trimmed.isEmpty())
            useKeyword(trimmed);
    }
}

AddFriendViewModel::~AddFriendViewModel()
{
    // Both the send and the accept request carry this token. The list loads do not; they use the
    // token of their own page request.
    m_writes->cancel(QStringLiteral("page disposed"));
}

void AddFriendViewModel::showActionError(const QString &message)
{
    AddFriendState next = state();
    next.toast = message;
    // The serial makes two toasts with the same text different states, so a second identical
    // failure can be told from the first. Success messages take this way too.
    ++next.toastSerial;
    setState(std::move(next));
}

bool AddFriendViewModel::search(const QString &text)
{
    const QString trimmed = Text::trim(text);
    // The length is checked after trimming and counts UTF-16 units: 64 pass and 65 are refused. A
    // refusal touches the error text alone, not the keyword or its store.
    if (trimmed.isEmpty() || trimmed.size() > kMaxKeywordLength) {
        AddFriendState next = state();
        next.fieldError = trimmed.isEmpty() ? kEmptyKeyword : kLongKeyword;
        setState(std::move(next));
        return false;
    }
    // Cleared here because useKeyword() returns early for the keyword already in force and would
    // leave the old error standing.
    clearFieldError();
    useKeyword(trimmed);
    return true;
}

void AddFriendViewModel::useKeyword(const QString &keyword)
{
    // The keyword in force keeps its results; only a refresh or "重新加载" reads it again.
    if (state().keyword == keyword && m_search)
        return;
    PagedStore::Options options;
    options.pageSize = 20;
    ProviderContainer *providers = &m_container;
    // The keyword is copied into the loader, so a store belongs to one keyword for good and an
    // answer to an older search cannot land in the new list.
    options.load = [providers, keyword](PageRequest request) -> QCoro::Task<PagedPage> {
        const std::shared_ptr<FriendRepository> friends = providers->read(friendRepositoryProvider);
        auto searching = friends->searchFriendCandidates(keyword, request.cancelToken);
        const CursorPage<FriendCandidate> page = co_await std::move(searching);
        co_return addFriendCandidatePage(page, false);
    };
    m_search = std::make_shared<PagedStore>(std::move(options));
    bindPagedStore(*m_search, m_container.read(sessionIdentityProvider));
    AddFriendState next = state();
    next.keyword = keyword;
    // The store and the keyword are both in place before the signal, so a slot that reads them
    // finds a matching pair.
    setState(std::move(next));
    Q_EMIT searchStoreChanged();
}

void AddFriendViewModel::clearSearch()
{
    // Remembered before the reset, so that clearing a field with no search behind it sends no
    // signal.
    const bool hadSearch = bool(m_search);
    m_search.reset();
    AddFriendState next = state();
    next.keyword.reset();
    next.fieldError.clear();
    setState(std::move(next));
    if (hadSearch)
        Q_EMIT searchStoreChanged();
}

void AddFriendViewModel::clearFieldError()
{
    // Runs on each edit of the field, so it leaves the state alone when there is no error to
    // remove.
    if (state().fieldError.isEmpty())
        return;
    AddFriendState next = state();
    next.fieldError.clear();
    setState(std::move(next));
}

void AddFriendViewModel::refresh()
{
    // Neither refresh is awaited, and the recommendations reload even while a search covers them,
    // so they are fresh when it is cleared.
    fireAndForget(m_recommendations->refresh());
    if (m_search)
        fireAndForget(m_search->refresh());
}

void AddFriendViewModel::reloadSection()
{
    if (m_search)
        m_search->reloadFirstPage();
    else
        m_recommendations->reloadFirstPage();
}

QString AddFriendViewModel::relationshipOf(const FriendCandidate &candidate) const
{
    // The override wins over the listed value: a candidate loaded as "none" reads
    // "outgoing_pending" once the request was sent, though its list item still says "none".
    return state().overrides.value(candidate.id, candidate.relationshipState);
}

FriendCandidateButton AddFriendViewModel::buttonOf(const FriendCandidate &candidate) const
{
    return buttonFor(relationshipOf(candidate), state().busy.contains(candidate.id));
}

FriendCandidateButton AddFriendViewModel::buttonFor(const QString &shownState, bool busy)
{
    // Busy is tested first, so a running action hides whatever the relationship is.
    if (busy)
        return { QStringLiteral("处理中"), false };
    if (shownState == kAddFriendOutgoing)
        return { QStringLiteral("已申请"), false };
    if (shownState == kAddFriendIncoming)
        return { QStringLiteral("同意"), true };
    if (shownState == QStringLiteral("incoming_view"))
        return { QStringLiteral("查看申请"), true };
    if (shownState == kAddFriendFriend)
        return { QStringLiteral("已是好友"), false };
    // Also reached by a state not named above, which gets the add label but stays disabled; "none"
    // alone enables it.
    return { QStringLiteral("添加"), shownState == kAddFriendNone };
}

QString AddFriendViewModel::sectionErrorText(std::exception_ptr error)
{
    try {
        // A null error skips the throw and ends at the general text, as does an exception of
        // another type.
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return api.message();
    } catch (...) {
    }
    return kSectionFailed;
}

void AddFriendViewModel::setBusy(qint64 id, bool busy)
{
    AddFriendState next = state();
    // The mark is set or removed on a copy of the whole state, which then replaces the old one, so
    // other candidates' marks are kept.
    Sets::mark(next.busy, id, busy);
    setState(std::move(next));
}

void AddFriendViewModel::changeState(qint64 id, const QString &relationship)
{
    AddFriendState next = state();
    next.overrides.insert(id, relationship);
    setState(std::move(next));
}

QCoro::Task<void> AddFriendViewModel::pressCandidate(FriendCandidate candidate, RequestMessageAsker ask)
{
    if (state().busy.contains(candidate.id))
        co_return;
    // Uses the shown relationship and not the candidate's own, so a second tap after a sent
    // request finds "outgoing_pending" and does nothing.
    const QString relationship = relationshipOf(candidate);
    if (relationship == kAddFriendNone)
        co_await sendRequest(std::move(candidate), std::move(ask));
    else if (relationship == kAddFriendIncoming && candidate.pendingRequestId)
        co_await accept(std::move(candidate));
}

QCoro::Task<void> AddFriendViewModel::sendRequest(FriendCandidate candidate, RequestMessageAsker ask)
{
    const qint64 id = candidate.id;
    const QPointer<AddFriendViewModel> self(this);
    // Set before the first suspension, so the time the message dialog is open counts as busy too
    // and a second tap is refused.
    setBusy(id, true);
    // accept() uses the same key form, so sending to and accepting the same user share one key.
    auto running = runKeyedAction(
        QString::number(id),
        [this, candidate, ask](ScreenAction &action) -> QCoro::Task<void> {
            std::optional<QString> message;
            if (ask) {
                auto asking = ask(candidate);
                message = co_await action.wait(std::move(asking));
            }
            // No message means the user cancelled or no asker was given: nothing is sent and no
            // toast appears. An empty message is still a message and goes out.
            if (!message)
                co_return;
            const std::shared_ptr<FriendRepository> friends = m_container.read(friendRepositoryProvider);
            auto sending = friends->createFriendRequest(candidate.id, *message, addFriendIdempotencyKey(), m_writes);
            // A failed request throws here, so the override and the success toast below are
            // reached only after the server accepted it.
            co_await action.wait(std::move(sending));
            changeState(candidate.id, kAddFriendOutgoing);
            showActionError(kRequestSent);
        },
        [this](const ScreenActionFailure &failure) {
            // Rethrown to sort it by type: an ApiException shows its own message, anything else
            // the general text.
            try {
                std::rethrow_exception(failure.error);
            } catch (const ApiException &error) {
                showActionError(error.message());
            } catch (...) {
                showActionError(kRequestFailed);
            }
        });
    (void)co_await std::move(running);
    // Reached after success, failure and cancel alike. The holder may be gone by now, which is why
    // self is asked and not this.
    if (self)
        self->setBusy(id, false);
}

// Follows the same course as sendRequest() but without a dialog, and a failure shows one fixed
// text whatever its type.
QCoro::Task<void> AddFriendViewModel::accept(FriendCandidate candidate)
{
    const qint64 id = candidate.id;
    const QPointer<AddFriendViewModel> self(this);
    setBusy(id, true);
    auto running = runKeyedAction(
        QString::number(id),
        [this, candidate](ScreenAction &action) -> QCoro::Task<void> {
            const std::shared_ptr<FriendRepository> friends = m_container.read(friendRepositoryProvider);
            auto deciding
                = friends->decideFriendRequest(*candidate.pendingRequestId, QStringLiteral("accept"), addFriendIdempotencyKey(), m_writes);
            (void)co_await action.wait(std::move(deciding));
            changeState(candidate.id, kAddFriendFriend);
            // The request lists, the friend list and what acts on this user read themselves again.
            RelationshipChange::publish(*m_container.read(entityChangeBusProvider), candidate.id);
            showActionError(kAccepted);
            const FriendRelationshipSynchronize synchronize = m_container.read(friendRelationshipSynchronizeProvider);
            // The synchronizer may hold no function. When it does, the action waits for it, so the
            // button stays busy until it has finished.
            if (synchronize.run)
                (void)co_await action.wait(synchronize(false));
        },
        [this](const ScreenActionFailure &) { showActionError(kAcceptFailed); });
    (void)co_await std::move(running);
    if (self)
        self->setBusy(id, false);
}
