/*
 * Searches one conversation by paging back through its history and testing the loaded messages in
 * memory; the keyword takes no part in the page requests. load() drives the PagedStore page by
 * page, the store gets its pages from fetchPage(), and its changed signal makes showPages() copy
 * the messages into the state. results() then applies guard, visibility, filter and keyword on
 * each call. The search belongs to the session identity read in the constructor: when that changes
 * or the termination barrier is raised, store and messages are dropped.
 */
#include "viewmodels/messages/recent_message_search_page_controller.h"

#include "async/fire_and_forget.h"
#include "managers/qn_current_user_controller.h"
#include "managers/qn_user_providers.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_history_page.h"
#include "models/im/im_message_merge.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/notifier_provider.h"
#include "providers/provider_container.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "stores/paging/paged_items.h"
#include "stores/messages/c2c_guard_providers.h"
#include "stores/messages/c2c_guard_snapshot.h"
#include "viewmodels/messages/recent_message_search_page_text.h"

#include <QPointer>

#include <algorithm>
#include <stdexcept>
#include <chrono>

namespace {

ImClientException searchFailure(const QString &message)
{
    return ImClientException(message, std::nullopt, ImFailureKind::Unknown);
}

} // namespace

RecentMessageSearchPageController::RecentMessageSearchPageController(
    ProviderContainer &container, ImConversationKey key, QObject *parent)
    // A failed load may be tried again at once.
    : ScreenStateHolder(RecentMessageSearchState {}, {}, std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
    , m_key(std::move(key))
    , m_identity(container.read(sessionIdentityProvider))
{
    if (const std::optional<QNUser> user = m_container.read(qnCurrentUserProvider))
        m_currentUserId = user->id;
    PagedStore::Options pages;
    const QPointer<RecentMessageSearchPageController> self(this);
    pages.load = [self](PageRequest request) -> QCoro::Task<PagedPage> {
        if (!self)
            throw std::runtime_error("the search is closed");
        return self->fetchPage(request.cursor);
    };
    // A page whose next cursor equals the one it was asked with would be fetched again and again:
    // asked with "m50", an answer that names "m50" as next fails. A first page has no request
    // cursor and a last page no next one, so both pass.
    pages.checkPage = [](const PageRequest &request, const PagedPage &page) {
        if (page.nextCursor && page.nextCursor == request.cursor)
            throw searchFailure(kStuckPagingText);
    };
    pages.repeats = PagedStore::Repeats::LatestContent;
    m_pages = std::make_unique<PagedStore>(std::move(pages));
    connect(m_pages.get(), &PagedStore::changed, this, &RecentMessageSearchPageController::showPages);
    // The search belongs to the session it opened in, not to the one its load started under.
    setActionScope([this]() -> std::function<bool()> { return [this] { return isCurrent(); }; });
    // Drops first and signals after, so a listener that calls results() no longer finds messages
    // of an ended session. The signal goes out even when the state is unchanged, because results()
    // also reads the guard providers.
    const auto follow = [this](const auto &) {
        dropWhenNotCurrent();
        // The guard's answers changed: the results are worked out again.
        Q_EMIT stateChanged();
    };
    m_container.listen(this, sessionIdentityProvider, follow);
    m_container.listen(this, sessionTerminationBarrierProvider, follow);
    m_container.listen(this, c2cGuardSyncReadyProvider, follow);
    m_container.listen(this, c2cGuardSnapshotProvider, follow);
    m_container.listen(this, c2cTerminatedPeersProvider, follow);
}

RecentMessageSearchPageController::~RecentMessageSearchPageController() = default;

// A raised barrier ends the search even while the identity is still the same.
bool RecentMessageSearchPageController::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity
        && !m_container.read(sessionTerminationBarrierProvider.notifier())->isRaised();
}

template<class F> void RecentMessageSearchPageController::update(F change)
{
    RecentMessageSearchState next = state();
    change(next);
    setState(std::move(next));
}

void RecentMessageSearchPageController::dropWhenNotCurrent()
{
    if (isCurrent() || (state().messages.isEmpty() && !state().hasMore))
        return;
    // A load may still be waiting on this store: loadPages() tests the pointer before each page,
    // and nextPage() watches the store with a QPointer.
    m_pages.reset();
    update([](RecentMessageSearchState &s) {
        s.messages.clear();
        s.hasMore = false;
    });
}

void RecentMessageSearchPageController::showPages()
{
    QList<ImMessage> messages;
    messages.reserve(m_pages->count());
    for (qsizetype row = 0; row < m_pages->count(); ++row) {
        if (const ImMessage *message = pagedItem<ImMessage>(*m_pages, row))
            messages.append(*message);
    }
    // Newest first, in the conversation's own order turned round.
    std::stable_sort(messages.begin(), messages.end(),
        [](const ImMessage &a, const ImMessage &b) { return imMessageOrderedBefore(b, a); });
    // A page that loads or failed leaves the paging as the last page read set it.
    const bool further = m_pages->cursors().size() > 1;
    // More than one cursor means a further page was opened, so the end of the list tells how the
    // last load stands; otherwise the first page's own flags do.
    const bool lastLoading
        = further ? m_pages->state().end == PagedListStatus::End::Spinner : m_pages->firstPageLoading();
    const bool lastFailed = further ? m_pages->lastPageFailed() : m_pages->firstPageFailed();
    const bool settled = m_pages->firstPageLoaded() && !lastLoading && !lastFailed;
    const PagedStore::Cursor next = m_pages->nextCursor();
    update([&](RecentMessageSearchState &s) {
        s.messages = std::move(messages);
        // If the state holds "m50" and the page after it fails, "m50" and a true hasMore stay, so
        // load() can try again. A last page without a next cursor sets hasMore to false.
        if (settled) {
            s.nextBeforeMessageId = next;
            s.hasMore = next.has_value();
        }
    });
}

// Empty because load() puts the failure into the state's error instead.
void RecentMessageSearchPageController::showActionError(const QString &)
{
}

bool RecentMessageSearchPageController::guardAllows(const ImMessage &message) const
{
    if (message.conversationKey.kind != ImConversationKind::C2c)
        return true;
    // Until the guard has synced, a C2c message is held back rather than shown unchecked.
    if (!m_container.read(c2cGuardSyncReadyProvider))
        return false;
    const C2cGuardSnapshot snapshot = m_container.read(c2cGuardSnapshotProvider);
    if (!snapshot.permits(message.conversationKey, message.sentAt))
        return false;
    // A terminated peer hides the message even where the snapshot permits it.
    return !m_container.read(c2cTerminatedPeersProvider).contains(message.conversationKey.targetId);
}

bool RecentMessageSearchPageController::matchesFilter(const ImMessage &message) const
{
    switch (state().filter) {
    case RecentMessageSearchFilter::all:
        return true;
    case RecentMessageSearchFilter::image:
        return message.kind == ImMessageKind::Image && message.image && !message.image->displayUrl().isEmpty();
    case RecentMessageSearchFilter::file:
        return message.kind == ImMessageKind::File;
    }
    return false;
}

QList<ImMessage> RecentMessageSearchPageController::results(const QString &keyword) const
{
    QList<ImMessage> shown;
    const QString key = RecentMessageSearchText::keyword(keyword);
    if (m_key.kind == ImConversationKind::C2c && !m_container.read(c2cGuardSyncReadyProvider))
        return shown;
    // No keyword and no filter lists nothing, rather than every loaded message.
    if (key.isEmpty() && state().filter == RecentMessageSearchFilter::all)
        return shown;
    // The image filter ignores the keyword: with "cat" it still lists every image that passes the
    // other tests, while the file filter keeps only files whose text contains "cat". The text is
    // lowered before the comparison, so the key has to be lower case to match.
    const bool byKeyword = state().filter != RecentMessageSearchFilter::image && !key.isEmpty();
    for (const ImMessage &message : state().messages) {
        if (!guardAllows(message) || message.visibility != ImMessageVisibility::Normal || !matchesFilter(message))
            continue;
        if (byKeyword && !RecentMessageSearchText::searchableText(message).toLower().contains(key))
            continue;
        shown.append(message);
    }
    return shown;
}

void RecentMessageSearchPageController::selectFilter(RecentMessageSearchFilter filter, const QString &keyword)
{
    update([filter](RecentMessageSearchState &s) { s.filter = filter; });
    // Loads further only when nothing loaded so far fits the new filter, which must already be in
    // the state because results() reads it there.
    if (filter != RecentMessageSearchFilter::all && results(keyword).isEmpty())
        fireAndForget(load());
}

QCoro::Task<void> RecentMessageSearchPageController::load()
{
    if (!isCurrent() || state().loading || !state().hasMore)
        co_return;
    auto running = runAction([this](ScreenAction &action) { return loadBody(action); },
        [this](const ScreenActionFailure &failure) {
            update([&failure](RecentMessageSearchState &s) { s.error = failure.error; });
        });
    (void)co_await std::move(running);
}

QCoro::Task<void> RecentMessageSearchPageController::loadBody(ScreenAction &action)
{
    update([](RecentMessageSearchState &s) {
        s.loading = true;
        s.error = nullptr;
    });
    QPointer<RecentMessageSearchPageController> self(this);
    // The controller may be destroyed during the wait, so the flag is cleared through the guarded
    // pointer.
    const auto finish = [self] {
        if (self)
            self->update([](RecentMessageSearchState &s) { s.loading = false; });
    };
    try {
        auto loading = loadPages(action);
        co_await std::move(loading);
    } catch (...) {
        // Also when the session ended meanwhile; the failure of the current session is kept by load().
        finish();
        // Passed on so that the failure handler given to runAction() in load() can store it.
        throw;
    }
    finish();
}

// Reads pages until one holds a match for the filter, the history ends or kPagesPerLoad is
// reached. In a C2c conversation the guard is asked before the first page, so a refusal fetches
// nothing.
QCoro::Task<void> RecentMessageSearchPageController::loadPages(ScreenAction &action)
{
    if (m_key.kind == ImConversationKind::C2c) {
        if (!m_container.read(c2cGuardSyncReadyProvider))
            throw searchFailure(kGuardNotSyncedText);
        if (!isCurrent())
            co_return;
        if (!m_container.read(c2cGuardSnapshotProvider).canOpen(m_key))
            throw searchFailure(kEndedText);
    }
    for (int page = 0; page < kPagesPerLoad && m_pages; ++page) {
        m_pageMatched = false;
        co_await action.wait(nextPage());
        // Without a filter one page is enough. With the file filter, two pages without files and a
        // third with one end the load after the third, if kPagesPerLoad allows three.
        if (!state().hasMore || state().filter == RecentMessageSearchFilter::all || m_pageMatched)
            co_return;
    }
}

QCoro::Task<void> RecentMessageSearchPageController::nextPage()
{
    PagedStore &pages = *m_pages;
    // Without a first page that one is loaded; a further page that failed is asked for again;
    // otherwise the next one follows.
    QCoro::Task<void> settling = !pages.firstPageLoaded() ? pages.reloadFirstPageSettled()
        : pages.lastPageFailed()                          ? pages.retryMoreSettled()
                                                          : pages.moreSettled();
    const QPointer<PagedStore> alive(&pages);
    co_await std::move(settling);
    // dropWhenNotCurrent() may have destroyed the store during the wait, and the reference to it
    // must not be used then.
    if (!alive)
        co_return;
    // The store keeps the failure of its page; throwing it here is what carries it to load().
    if (std::exception_ptr failure = pages.firstPageFailed() ? pages.firstPageError() : pages.lastPageError())
        std::rethrow_exception(failure);
}

QCoro::Task<PagedPage> RecentMessageSearchPageController::fetchPage(std::optional<QString> before)
{
    const QPointer<RecentMessageSearchPageController> self(this);
    const std::shared_ptr<ImConnectionController> connection = m_container.read(imConnectionStateProvider.notifier());
    // Captured in place of this, because the operation may run when the controller is already
    // gone.
    ProviderContainer *container = &m_container;
    const ImConversationKey key = m_key;
    std::function<QCoro::Task<ImHistoryPage>()> operation = [container, key, before]() {
        return container->read(imChatClientProvider)->loadHistoryPage(key, before);
    };
    auto reading = connection->readWhenConnected<ImHistoryPage>(std::move(operation));
    const ImHistoryPage history = co_await std::move(reading);
    PagedPage page;
    page.nextCursor = history.nextBeforeMessageId;
    bool matched = false;
    for (const ImMessage &message : history.messages) {
        // The next cursor is already set, so a page whose messages are all skipped still leads on
        // to the following one.
        if (message.conversationKey != key)
            continue;
        page.items.append(PagedItem { message.id, QVariant::fromValue(message) });
        // Judged by the filter in force when the page arrives; guard and keyword are not asked
        // here.
        matched = matched || (self && message.visibility == ImMessageVisibility::Normal && self->matchesFilter(message));
    }
    if (self)
        self->m_pageMatched = matched;
    co_return page;
}
