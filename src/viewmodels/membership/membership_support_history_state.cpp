/*
 * Lists the support questions of a session page by page, optionally for one order. load() raises
 * the read generation, publishes the loading flag and lets the PagedStore run its load callback,
 * which asks for the capabilities first and the page second. The callback reports trouble by
 * throwing, and load() then reads the store's error and turns it into view state. The generation
 * and the session are compared after each wait, so an overtaken read leaves the view alone. Rows
 * live in the store, while flags, cursor and message live in the published view.
 */
#include "viewmodels/membership/membership_support_history_state.h"

#include "api/client/failure_text.h"
#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_support_records.h"
#include "api/membership/membership_support_repository.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "utils/client_error.h"
#include "viewmodels/membership/membership_support_form_controller.h"

#include <QPointer>

#include <stdexcept>

namespace {

// A read that belongs to an older session, a disposed controller or an older generation: it ends without a trace.
struct SupportHistoryReadDropped final : std::runtime_error {
    SupportHistoryReadDropped()
        : std::runtime_error("a support history read was overtaken")
    {
    }
};

// The service answered that querying is switched off.
struct SupportHistoryQueryOff final : std::runtime_error {
    SupportHistoryQueryOff()
        : std::runtime_error("support querying is switched off")
    {
    }
};

} // namespace

MembershipSupportHistoryState::MembershipSupportHistoryState(std::shared_ptr<MembershipSupportRepository> repository,
    MembershipSupportReadScope scope, std::optional<QString> orderId)
    : ScreenStateHolder(MembershipSupportHistoryView {},
        [reader = scope.currentSessionScope] { return reader ? reader().identity : SessionIdentity {}; })
    , m_repository(std::move(repository))
    , m_scope(std::move(scope))
{
    MembershipSupportHistoryView initial;
    initial.signedIn = m_scope.signedIn;
    initial.orderId = std::move(orderId);
    setState(initial);

    // The callback is kept by the store, which can be shared, so it holds a guarded pointer and
    // not a bare this.
    const QPointer<MembershipSupportHistoryState> self(this);
    PagedStore::Options options;
    // A question listed again on a later page keeps its first place with the later content.
    options.repeats = PagedStore::Repeats::LatestContent;
    options.load = [self](PageRequest request) -> QCoro::Task<PagedPage> {
        if (!self)
            throw SupportHistoryReadDropped();
        // load() has already raised the generation when the store calls this, so the value belongs
        // to the read being started. Order and repository are copied for use across the waits.
        const qint64 generation = self->state().readGeneration;
        const std::optional<QString> orderId = self->state().orderId;
        const std::shared_ptr<MembershipSupportRepository> repository = self->m_repository;
        auto stale
            = [self, generation] { return !self || !self->current() || self->state().readGeneration != generation; };

        auto reading = repository->loadCapabilities();
        const SupportCapabilities capabilities = co_await std::move(reading);
        if (stale())
            throw SupportHistoryReadDropped();
        // Kept in a member because the throw below carries no data; load() copies it into the view
        // afterwards.
        self->m_lastQueryEnabled = capabilities.queryEnabled;
        if (!capabilities.queryEnabled)
            throw SupportHistoryQueryOff();

        auto listing = repository->listRequests(request.cursor, orderId);
        const SupportPage answer = co_await std::move(listing);
        if (stale())
            throw SupportHistoryReadDropped();
        // With an order filter, one row of another order, or of none, rejects the whole page
        // before any row reaches the store.
        if (orderId) {
            for (const SupportRequest &item : answer.items) {
                if (item.orderId != orderId)
                    throwMembershipSupportDataError();
            }
        }
        // A next cursor equal to the one just used would fetch the same page over and over. The
        // first page has no cursor and skips this test.
        if (request.cursor && answer.nextCursor == request.cursor)
            throwMembershipSupportDataError();

        PagedPage page;
        page.items.reserve(answer.items.size());
        for (const SupportRequest &item : answer.items)
            page.items.append(PagedItem { item.requestId, QVariant::fromValue(item) });
        // A cursor sent along with hasMore false is ignored, so the store sees the end of the
        // list.
        if (answer.hasMore)
            page.nextCursor = answer.nextCursor;
        co_return page;
    };
    m_list = std::make_shared<PagedStore>(std::move(options));
}

MembershipSupportHistoryState::~MembershipSupportHistoryState()
{
    dispose();
}

QList<SupportRequest> MembershipSupportHistoryState::items() const
{
    QList<SupportRequest> shown;
    for (const PagedItem &row : m_list->items()) {
        if (const auto *item = pagedValue<SupportRequest>(row.value))
            shown.append(*item);
    }
    return shown;
}

bool MembershipSupportHistoryState::current() const
{
    return !state().disposed && m_scope.holds();
}

QCoro::Task<void> MembershipSupportHistoryState::refresh()
{
    return load(false);
}

QCoro::Task<void> MembershipSupportHistoryState::loadMore()
{
    return load(true);
}

void MembershipSupportHistoryState::dispose()
{
    if (state().disposed)
        return;
    MembershipSupportHistoryView next = state();
    next.disposed = true;
    // Nothing is cancelled here; the flag makes current() false, and reads still in flight drop
    // their results when they resume.
    setState(next);
}

void MembershipSupportHistoryState::showActionError(const QString &message)
{
    MembershipSupportHistoryView next = state();
    next.errorMessage = message;
    setState(next);
}

void MembershipSupportHistoryState::emptyList()
{
    // Iterates over its own list of rows, since removeKey() changes the store during the loop.
    const QList<PagedItem> rows = m_list->items();
    for (const PagedItem &row : rows)
        m_list->removeKey(row.key);
}

QCoro::Task<void> MembershipSupportHistoryState::load(bool more)
{
    const MembershipSupportHistoryView &now = state();
    // One read at a time: a refresh or a further page is ignored while either is running.
    if (!current() || now.loading || now.loadingMore)
        co_return;
    if (more && !(now.hasMore && now.nextCursor))
        co_return;
    if (!now.signedIn) {
        showActionError(kSignInText);
        co_return;
    }
    // Changes are made on a copy and published in one step, so the new generation and the loading
    // flag appear together.
    MembershipSupportHistoryView started = now;
    const qint64 generation = ++started.readGeneration;
    (more ? started.loadingMore : started.loading) = true;
    setState(started);

    const QPointer<MembershipSupportHistoryState> self(this);
    auto settling = more ? m_list->moreSettled() : m_list->reloadFirstPageSettled();
    co_await std::move(settling);
    // Checked before anything is read from the store, since the holder may have been destroyed
    // during the wait.
    if (!self || !self->current() || self->state().readGeneration != generation)
        co_return;

    const std::exception_ptr error = more ? m_list->lastPageError() : m_list->firstPageError();
    MembershipSupportHistoryView next = state();
    next.loading = false;
    next.loadingMore = false;
    // An overtaken read only lowers the loading flags; rows, cursor and message stay as they were.
    if (errorIs<SupportHistoryReadDropped>(error)) {
        setState(next);
        co_return;
    }
    // If the capability read itself failed, this is still the value of the last one that
    // succeeded.
    next.queryEnabled = m_lastQueryEnabled;
    if (errorIs<SupportHistoryQueryOff>(error)) {
        emptyList();
        next.hasMore = false;
        next.nextCursor.reset();
        next.errorMessage = kQueryOffText;
    } else if (error) {
        next.errorMessage = failureText(error, FailureTextDomain::membershipSupport);
        // Refused access empties the list, while other failures, such as a lost connection, keep
        // the rows and the cursor so that loading can be tried again.
        if (isMembershipAccessDenial(error)) {
            emptyList();
            next.hasMore = false;
            next.nextCursor.reset();
        }
    } else {
        next.nextCursor = m_list->nextCursor();
        // Derived from the cursor, so hasMore and nextCursor cannot disagree when load(true) tests
        // both.
        next.hasMore = next.nextCursor.has_value();
        next.errorMessage.reset();
    }
    setState(next);
}
