/*
 * Keeps pending applications, processed applications and removals as three paged sections of one
 * state, and carries out approvals and rejections. The controller fetches the pages itself; after
 * a wait it checks that the session and, for a single section, the request's generation still
 * hold. An accepted page is handed to the section's PagedStore, whose rows are copied back into
 * the section before the state is published. Other work may publish during a wait, so changes are
 * made on a fresh copy of the current state afterwards.
 */
#include "viewmodels/messages/group_notice_controller.h"

#include "api/chat/group_notice_repository.h"
#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "platform/http/request_ids.h"
#include "providers/changes/entity_change.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"
#include "utils/text.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace {

// The two overloads give the templates one name for the id: the application id here, the record id
// for a removal.
qint64 groupNoticeIdOf(const ManagedGroupApplicationNotice &notice)
{
    return notice.applicationId;
}

qint64 groupNoticeIdOf(const ManagedGroupRemovalNotice &notice)
{
    return notice.recordId;
}

// The error must not be null, as std::rethrow_exception requires. The text of an ApiException is
// passed on; anything else gets the general load failure text.
QString groupNoticeMessageFor(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        return exception.message();
    } catch (...) {
        return GroupNoticeController::kLoadFailedText;
    }
}

// The later latest event first (none counts as 1970), then the larger application id.
bool groupNoticeOrdersBefore(const ManagedGroupApplicationNotice &a, const ManagedGroupApplicationNotice &b)
{
    const qint64 at = a.occurredAt ? a.occurredAt->micros() : 0;
    const qint64 bt = b.occurredAt ? b.occurredAt->micros() : 0;
    if (at != bt)
        return at > bt;
    // With equal times, application 42 stands before 17. A notice compared with itself gives
    // false, which a sort order needs.
    return a.applicationId > b.applicationId;
}

// The first of several items with the same id wins. Ids 5, 7, 5 give two items, and a total of 2
// when the page names none.
template<typename T> GroupNoticeSectionState<T> groupNoticeSectionFromPage(const ManagedGroupNoticePage<T> &page, qint64 epoch)
{
    GroupNoticeSectionState<T> section;
    QSet<qint64> seen;
    for (const T &item : page.items) {
        if (seen.contains(groupNoticeIdOf(item)))
            continue;
        seen.insert(groupNoticeIdOf(item));
        section.items.append(item);
    }
    section.nextCursor = page.nextCursor;
    section.hasMore = page.hasMore;
    section.totalCount = page.totalCount.value_or(section.items.size());
    section.epoch = epoch;
    return section;
}

// The repository, cursor and token are taken by value: they live in the coroutine's frame and so
// last until the request ends, whatever the caller does meanwhile. The section plays no part for
// removals.
template<typename T>
QCoro::Task<ManagedGroupNoticePage<T>> groupNoticeFetch(std::shared_ptr<GroupNoticeRepository> repository,
    GroupNoticeSection section, std::optional<QString> cursor, CancelTokenPtr token)
{
    if constexpr (std::is_same_v<T, ManagedGroupRemovalNotice>) {
        auto request = repository->fetchRemovalNotices(std::move(cursor), std::move(token));
        co_return co_await std::move(request);
    } else {
        auto request = repository->fetchApplicationNotices(section, std::move(cursor), std::move(token));
        co_return co_await std::move(request);
    }
}

// The first page as a section; a failure is an empty section with its text. Never fails.
template<typename T>
QCoro::Task<GroupNoticeSectionState<T>> groupNoticeFirstSection(
    std::shared_ptr<GroupNoticeRepository> repository, GroupNoticeSection section, CancelTokenPtr token, qint64 epoch)
{
    try {
        auto fetching = groupNoticeFetch<T>(std::move(repository), section, std::nullopt, std::move(token));
        const ManagedGroupNoticePage<T> page = co_await std::move(fetching);
        co_return groupNoticeSectionFromPage(page, epoch);
    } catch (...) {
        // Turning the exception into a section lets one list fail while the others still load, and
        // spares the callers a try block.
        GroupNoticeSectionState<T> failed;
        failed.errorMessage = groupNoticeMessageFor(std::current_exception());
        failed.epoch = epoch;
        co_return failed;
    }
}

// The reference points into the state passed in and ends with it. T has to fit the section: with
// the application type, anything but pending means processed.
template<typename T> GroupNoticeSectionState<T> &groupNoticeSectionIn(GroupNoticeState &state, GroupNoticeSection section)
{
    if constexpr (std::is_same_v<T, ManagedGroupRemovalNotice>) {
        Q_UNUSED(section)
        return state.removed;
    } else {
        return section == GroupNoticeSection::pending ? state.pending : state.processed;
    }
}

// Compares ids alone, so a notice whose other fields have changed since it was shown is still
// found.
bool groupNoticeSamePendingItem(const ManagedGroupApplicationNotice &a, const ManagedGroupApplicationNotice &b)
{
    return a.applicationId == b.applicationId && a.groupId == b.groupId;
}

// The change that takes a decided application out of the pending rows (its id is the processing key).
constexpr QLatin1StringView kGroupNoticeDecidedKind("group_notice_decided");

// decideApplication() looks rows up by this same text form, so both must stay alike.
QString groupNoticeRowKey(const ManagedGroupApplicationNotice &notice)
{
    return QString::number(notice.applicationId);
}

QString groupNoticeRowKey(const ManagedGroupRemovalNotice &notice)
{
    return QString::number(notice.recordId);
}

// A page as the rows keep it: its items and, while more follow, the cursor the section pages on with.
template<typename T> PagedPage groupNoticeRowsPage(const QList<T> &items, const std::optional<QString> &nextCursor, bool hasMore)
{
    PagedPage page;
    page.items.reserve(items.size());
    for (const T &item : items)
        page.items.append(PagedItem { groupNoticeRowKey(item), QVariant::fromValue(item) });
    if (hasMore)
        page.nextCursor = nextCursor;
    return page;
}

QCoro::Task<PagedPage> groupNoticeHandedPage(std::optional<PagedPage> page)
{
    // Thrown inside the coroutine, so the error reaches whoever awaits the page and not the caller
    // of takeHandedPage().
    if (!page)
        throw std::logic_error("group notice rows asked for a page nobody handed them");
    co_return std::move(*page);
}

} // namespace

GroupNoticeController::GroupNoticeController(Dependencies dependencies, QObject *parent)
    : AsyncStateHolder<GroupNoticeState>(parent)
    , m_deps(std::move(dependencies))
{
    // The section's integer value indexes the rows, the handed pages and the generations alike.
    // The stores must exist before the load below, which hands its pages to them.
    for (const GroupNoticeSection section : { GroupNoticeSection::pending, GroupNoticeSection::processed, GroupNoticeSection::removed }) {
        PagedStore::Options options;
        // The store never fetches: it takes the page the controller handed it after the guards.
        options.load = [this, section](const PageRequest &) { return takeHandedPage(section); };
        // A decision takes a row out of the pending section only, so the other two need no change
        // handler. The change is matched by the notice's processing key, not by its row key.
        if (section == GroupNoticeSection::pending) {
            options.applyChange = pagedChangeApplier<ManagedGroupApplicationNotice>(
                [](const ManagedGroupApplicationNotice &item, const EntityChange &change) {
                    if (change.kind == kGroupNoticeDecidedKind && change.id == item.processingKey())
                        return PagedItemEdit<ManagedGroupApplicationNotice>::remove();
                    return PagedItemEdit<ManagedGroupApplicationNotice>::keep();
                });
        }
        m_rows[int(section)] = new PagedStore(std::move(options), this);
    }
    // Without a session that can load, or without a repository, an empty state is published as
    // data and no request goes out.
    const GroupNoticeSessionKey key = m_deps.sessionKey ? m_deps.sessionKey() : GroupNoticeSessionKey {};
    if (!key.canLoad() || !m_deps.repository) {
        setState(AsyncValue<GroupNoticeState>::data(GroupNoticeState::empty(key)));
        return;
    }
    fireAndForget(load(loadAll(key), Previous::Drop));
}

// Tokens stay in the list until the coroutine that waits on them releases them, so this cancels
// the requests still running.
GroupNoticeController::~GroupNoticeController()
{
    for (const CancelTokenPtr &token : m_tokens) {
        if (!token->isCancelled())
            token->cancel(kDisposedReason);
    }
    m_tokens.clear();
}

const PagedStore &GroupNoticeController::rows(GroupNoticeSection section) const
{
    return *m_rows[int(section)];
}

QCoro::Task<PagedPage> GroupNoticeController::takeHandedPage(GroupNoticeSection section)
{
    // The exchange empties the slot, so a page is given out once; a further request by the store
    // without a new hand-over fails.
    return groupNoticeHandedPage(std::exchange(m_handed[int(section)], std::nullopt));
}

void GroupNoticeController::handFirstPage(GroupNoticeSection section, PagedPage page)
{
    PagedStore &rows = *m_rows[int(section)];
    // The slot is filled before the store is told to load and emptied right after. This relies on
    // the store calling its loader before start() or reloadFirstPage() returns; a page left
    // untaken is dropped and not served to a later load.
    m_handed[int(section)] = std::move(page);
    // The first load starts the rows; a later one replaces them with the first page alone.
    if (rows.firstPageLoaded())
        rows.reloadFirstPage();
    else
        rows.start();
    m_handed[int(section)].reset();
}

// Works like handFirstPage(), but appends to the rows that are there.
void GroupNoticeController::handNextPage(GroupNoticeSection section, PagedPage page)
{
    m_handed[int(section)] = std::move(page);
    m_rows[int(section)]->more();
    m_handed[int(section)].reset();
}

template<typename T> void GroupNoticeController::takeFirstPage(GroupNoticeSectionState<T> &section, GroupNoticeSection which)
{
    // A failed first load leaves the rows as they are.
    if (section.errorMessage)
        return;
    handFirstPage(which, groupNoticeRowsPage(section.items, section.nextCursor, section.hasMore));
    syncItems(section, which);
}

// The store decides which items a section has; this list is a copy rebuilt from it. Call it after
// each change of the rows and before publishing, or the state and rows() drift apart.
template<typename T> void GroupNoticeController::syncItems(GroupNoticeSectionState<T> &section, GroupNoticeSection which) const
{
    const PagedStore &rows = *m_rows[int(which)];
    section.items.clear();
    section.items.reserve(rows.count());
    for (qsizetype row = 0; row < rows.count(); ++row)
        if (const T *item = pagedItem<T>(rows, row))
            section.items.append(*item);
}

CancelTokenPtr GroupNoticeController::requestToken()
{
    // The token is kept from here until releaseToken() so that the destructor can reach it.
    CancelTokenPtr token = CancelToken::create();
    m_tokens.push_back(token);
    return token;
}

void GroupNoticeController::releaseToken(const CancelTokenPtr &token)
{
    std::erase(m_tokens, token);
}

// Refreshes, further pages and decisions draw from one counter per section. If a refresh gets 4
// and a later request 5, the refresh's answer is dropped.
qint64 GroupNoticeController::beginSectionRequest(GroupNoticeSection section)
{
    return ++m_generations[int(section)];
}

bool GroupNoticeController::isLatestSectionRequest(GroupNoticeSection section, qint64 generation) const
{
    return m_generations[int(section)] == generation;
}

// Without a session reader no key matches, and answers are then discarded.
bool GroupNoticeController::sameSession(const GroupNoticeSessionKey &key) const
{
    return m_deps.sessionKey && m_deps.sessionKey() == key;
}

// The pointer leads into the held state, so take a copy before publishing and do not keep the
// pointer over a wait.
const GroupNoticeState *GroupNoticeController::current() const
{
    return state().hasValue() ? &state().value() : nullptr;
}

void GroupNoticeController::publish(GroupNoticeState next)
{
    setState(AsyncValue<GroupNoticeState>::data(std::move(next)));
}

QCoro::Task<GroupNoticeState> GroupNoticeController::loadAll(GroupNoticeSessionKey key)
{
    const QPointer<GroupNoticeController> self(this);
    // One token covers all three requests.
    const CancelTokenPtr token = requestToken();
    const std::shared_ptr<GroupNoticeRepository> repository = m_deps.repository;
    // The three first pages are asked for at the same time.
    auto pending = groupNoticeFirstSection<ManagedGroupApplicationNotice>(repository, GroupNoticeSection::pending, token, 0);
    auto processed
        = groupNoticeFirstSection<ManagedGroupApplicationNotice>(repository, GroupNoticeSection::processed, token, 0);
    auto removed = groupNoticeFirstSection<ManagedGroupRemovalNotice>(repository, GroupNoticeSection::removed, token, 0);
    GroupNoticeState loaded = GroupNoticeState::empty(key);
    loaded.pending = co_await std::move(pending);
    loaded.processed = co_await std::move(processed);
    loaded.removed = co_await std::move(removed);
    // The controller is gone, so no member may be read; the value is just a placeholder for the
    // caller.
    if (!self)
        co_return GroupNoticeState::empty(key);
    releaseToken(token);
    // The session changed while loading: the pages are dropped, the rows stay untouched, and the
    // result is an empty state for the new session.
    if (!sameSession(key))
        co_return GroupNoticeState::empty(m_deps.sessionKey());
    // The rows are filled before the state is returned, so a reader of the new state finds them
    // ready.
    takeFirstPage(loaded.pending, GroupNoticeSection::pending);
    takeFirstPage(loaded.processed, GroupNoticeSection::processed);
    takeFirstPage(loaded.removed, GroupNoticeSection::removed);
    co_return loaded;
}

template<typename T>
QCoro::Task<void> GroupNoticeController::refreshSection(GroupNoticeSection section, bool showFailure, bool supersede)
{
    const QPointer<GroupNoticeController> self(this);
    // Without supersede, a second call for a section already refreshing returns at once. With it,
    // the call goes ahead and its new generation outdates what is running.
    if (!supersede) {
        if (m_refreshingSections.contains(int(section)))
            co_return;
        m_refreshingSections.insert(int(section));
    }
    const GroupNoticeSessionKey key = m_deps.sessionKey();
    if (!current()) {
        if (!supersede)
            m_refreshingSections.remove(int(section));
        co_return;
    }
    const qint64 generation = beginSectionRequest(section);
    const CancelTokenPtr token = requestToken();
    GroupNoticeState snapshot = *current();
    // The next epoch marks the content as replaced, so a further page asked for under the old one
    // no longer fits.
    const qint64 epoch = groupNoticeSectionIn<T>(snapshot, section).epoch + 1;
    auto fetching = groupNoticeFirstSection<T>(m_deps.repository, section, token, epoch);
    GroupNoticeSectionState<T> result = co_await std::move(fetching);
    if (!self)
        co_return;
    releaseToken(token);
    if (sameSession(key) && isLatestSectionRequest(section, generation) && current()) {
        // Copied again after the wait: writing the snapshot back would undo what other sections
        // published meanwhile.
        GroupNoticeState next = *current();
        GroupNoticeSectionState<T> &target = groupNoticeSectionIn<T>(next, section);
        if (!result.errorMessage) {
            // The whole section is replaced, so the used cursors start empty again and paging may
            // pass through the same ones.
            target = std::move(result);
            takeFirstPage(target, section);
            publish(std::move(next));
        } else if (showFailure) {
            // The items and rows loaded earlier stay in view with the error text beside them.
            // Without showFailure the failure changes nothing.
            target.errorMessage = result.errorMessage;
            target.loadingMore = false;
            target.loadMoreFailed = false;
            target.epoch += 1;
            publish(std::move(next));
        }
    }
    // Reached for a dropped answer too, so the section can be retried afterwards.
    if (!supersede)
        m_refreshingSections.remove(int(section));
}

QCoro::Task<void> GroupNoticeController::refreshAny(GroupNoticeSection section, bool showFailure, bool supersede)
{
    if (section == GroupNoticeSection::removed)
        return refreshSection<ManagedGroupRemovalNotice>(section, showFailure, supersede);
    return refreshSection<ManagedGroupApplicationNotice>(section, showFailure, supersede);
}

// Shows a failure in the section, and ignores a second retry while the first runs.
QCoro::Task<void> GroupNoticeController::retrySection(GroupNoticeSection section)
{
    return refreshAny(section, true, false);
}

QCoro::Task<void> GroupNoticeController::refreshAll()
{
    const QPointer<GroupNoticeController> self(this);
    const GroupNoticeSessionKey key = m_deps.sessionKey();
    // With no loaded state, or a session that cannot load, there are no sections to refresh one by
    // one.
    if (!current() || !key.canLoad()) {
        // A full load by a new controller; this one goes.
        if (m_deps.invalidate)
            m_deps.invalidate();
        co_return;
    }
    if (current()->refreshing)
        co_return;
    GroupNoticeState next = *current();
    // The flag turns away a second refreshAll() and also loadMoreOf(). It is published before the
    // sections start, so the copies they take carry it.
    next.refreshing = true;
    publish(std::move(next));
    // All three start before the first wait, and each section publishes as its own answer arrives.
    // No member is touched between the waits, so one check of self after the last is enough.
    auto pending = refreshAny(GroupNoticeSection::pending, true, true);
    auto processed = refreshAny(GroupNoticeSection::processed, true, true);
    auto removed = refreshAny(GroupNoticeSection::removed, true, true);
    co_await std::move(pending);
    co_await std::move(processed);
    co_await std::move(removed);
    if (!self)
        co_return;
    if (sameSession(key) && current() && current()->refreshing) {
        GroupNoticeState done = *current();
        done.refreshing = false;
        publish(std::move(done));
    }
}

QCoro::Task<void> GroupNoticeController::loadMore(GroupNoticeSection section)
{
    if (section == GroupNoticeSection::removed)
        return loadMoreOf<ManagedGroupRemovalNotice>(section);
    return loadMoreOf<ManagedGroupApplicationNotice>(section);
}

template<typename T> QCoro::Task<void> GroupNoticeController::loadMoreOf(GroupNoticeSection section)
{
    const QPointer<GroupNoticeController> self(this);
    if (!current() || current()->refreshing)
        co_return;
    const GroupNoticeSessionKey key = m_deps.sessionKey();
    GroupNoticeState next = *current();
    GroupNoticeSectionState<T> &before = groupNoticeSectionIn<T>(next, section);
    // A blank cursor, or one that already brought a page, ends the call without a request.
    const QString cursor = before.nextCursor ? Text::trim(*before.nextCursor) : QString();
    if (before.loadingMore || !before.hasMore || cursor.isEmpty() || before.consumedCursors.contains(cursor))
        co_return;
    const qint64 epoch = before.epoch;
    const qint64 generation = beginSectionRequest(section);
    before.errorMessage.reset();
    before.loadingMore = true;
    before.loadMoreFailed = false;
    // The variable before refers into next, which is moved away here, so it must not be used below
    // this line. The epoch was copied out earlier for that reason.
    publish(std::move(next));

    const CancelTokenPtr token = requestToken();
    std::optional<ManagedGroupNoticePage<T>> page;
    std::exception_ptr failure;
    try {
        auto fetching = groupNoticeFetch<T>(m_deps.repository, section, cursor, token);
        page = co_await std::move(fetching);
    } catch (...) {
        // The failure is kept and handled after the guards, so an outdated error is dropped just
        // like an outdated page.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    releaseToken(token);
    if (!sameSession(key) || !isLatestSectionRequest(section, generation) || !current())
        co_return;
    GroupNoticeState after = *current();
    GroupNoticeSectionState<T> &target = groupNoticeSectionIn<T>(after, section);
    // The section's content has moved on since the request, so this page would continue a list
    // that is no longer there.
    if (target.epoch != epoch)
        co_return;
    if (failure) {
        // The cursor and hasMore stay as they were and the cursor is not marked as used, so the
        // next call asks for the same page again.
        target.errorMessage = groupNoticeMessageFor(failure);
        target.loadingMore = false;
        target.loadMoreFailed = true;
        publish(std::move(after));
        co_return;
    }
    target.consumedCursors.insert(cursor);
    // A cursor that does not move on ends the paging, whatever the page says.
    std::optional<QString> nextCursor = page->nextCursor ? std::optional<QString>(Text::trim(*page->nextCursor)) : std::nullopt;
    // If c1 and c2 have been used, an answer naming either as the next cursor gives hasMore false
    // even when the page claims more. This keeps the paging from going round in a circle.
    if (nextCursor && (nextCursor->isEmpty() || *nextCursor == cursor || target.consumedCursors.contains(*nextCursor)))
        nextCursor.reset();
    target.nextCursor = nextCursor;
    target.hasMore = page->hasMore && nextCursor.has_value();
    // The rows append the items they do not hold yet (repeats inside the page too), in page order.
    handNextPage(section, groupNoticeRowsPage(page->items, target.nextCursor, target.hasMore));
    syncItems(target, section);
    // A page without a total leaves the earlier one standing.
    if (page->totalCount)
        target.totalCount = *page->totalCount;
    target.errorMessage.reset();
    target.loadingMore = false;
    target.loadMoreFailed = false;
    publish(std::move(after));
}

// Publishes nothing when the session has changed or the key is already gone.
void GroupNoticeController::dropProcessingKey(const GroupNoticeSessionKey &key, const QString &processingKey)
{
    if (!sameSession(key) || !current() || !current()->processingApplicationKeys.contains(processingKey))
        return;
    GroupNoticeState next = *current();
    next.processingApplicationKeys.remove(processingKey);
    publish(std::move(next));
}

// An unknown decision throws. False means the decision was refused beforehand or its answer no
// longer concerns this session, and true means the lists have been updated; a failed request or an
// answer that does not fit is thrown.
QCoro::Task<bool> GroupNoticeController::decideApplication(ManagedGroupApplicationNotice notice, QString decision)
{
    const QPointer<GroupNoticeController> self(this);
    const bool approve = decision == QLatin1String("approve");
    if (!approve && decision != QLatin1String("reject"))
        throw ClientError::invalidArgument(QStringLiteral("decision"), QStringLiteral("must be approve or reject"));
    const GroupNoticeSessionKey key = m_deps.sessionKey();
    const QString processingKey = notice.processingKey();
    if (!current() || !key.canLoad() || !notice.isPending() || current()->processingApplicationKeys.contains(processingKey))
        co_return false;
    // The notice must still be in the pending list. The reference leads into the current state and
    // is valid only up to the publish below.
    const QList<ManagedGroupApplicationNotice> &pendingItems = current()->pending.items;
    if (std::none_of(pendingItems.cbegin(), pendingItems.cend(),
            [&notice](const ManagedGroupApplicationNotice &item) { return groupNoticeSamePendingItem(item, notice); }))
        co_return false;
    GroupNoticeState marked = *current();
    // Published before the request, the key turns away a second decision on the same application
    // while this one runs.
    marked.processingApplicationKeys.insert(processingKey);
    publish(std::move(marked));

    const CancelTokenPtr token = requestToken();
    GroupNoticeDecisionResult answer;
    try {
        // The request id is built from the application and the decision, such as
        // managed-group-application:42:approve, so repeating the same decision passes the same
        // text, and the opposite decision a different one.
        auto deciding = m_deps.repository->decideApplication(notice.groupId, notice.applicationId, decision,
            RequestIds::stable(QStringLiteral("managed-group-application:%1:").arg(notice.applicationId) + decision),
            token);
        answer = co_await std::move(deciding);
    } catch (const ApiException &error) {
        if (!self)
            co_return false;
        releaseToken(token);
        dropProcessingKey(key, processingKey);
        // A cancelled request or a changed session is no failure to show, so it ends as false
        // without an exception.
        if (error.type() == ApiExceptionType::cancelled || !sameSession(key))
            co_return false;
        // Decided elsewhere or changed meanwhile: the server's view replaces the local one.
        if (error.statusCode() == 409 || error.code() == 40901 || error.code() == 40904)
            fireAndForget(reconcileAfterDecision(key));
        throw;
    }
    if (!self)
        co_return false;
    releaseToken(token);
    if (!sameSession(key))
        co_return false;
    // This helper always throws, so the code after the two checks runs only with an answer that
    // fits.
    const auto fail = [&](const QString &text) {
        dropProcessingKey(key, processingKey);
        throw JsonFormatError(text.toStdString());
    };
    if (answer.applicationId != notice.applicationId || answer.applicantUserId != notice.applicantUserId)
        fail(kMismatchedAnswerText);
    // An approval must come back as approved and a rejection as rejected, in both cases with a
    // review time.
    if (answer.status != (approve ? QLatin1String("approved") : QLatin1String("rejected")) || !answer.reviewedAt)
        fail(kIncompleteAnswerText);
    if (!current() || current()->sessionKey != key) {
        dropProcessingKey(key, processingKey);
        co_return false;
    }

    // Running loads and refreshes of both sections no longer apply.
    beginSectionRequest(GroupNoticeSection::pending);
    beginSectionRequest(GroupNoticeSection::processed);
    const ManagedGroupApplicationNotice updated = notice.applyDecision(answer);
    GroupNoticeState next = *current();
    GroupApplicationSectionState &pending = next.pending;
    m_rows[int(GroupNoticeSection::pending)]->applyChange(EntityChange { kGroupNoticeDecidedKind, processingKey, {}, {} });
    syncItems(pending, GroupNoticeSection::pending);
    // The total does not go below zero: 1 becomes 0, and 0 stays 0.
    pending.totalCount = qMax<qint64>(0, pending.totalCount - 1);
    pending.errorMessage.reset();
    pending.loadingMore = false;
    pending.loadMoreFailed = false;
    pending.epoch += 1;
    GroupApplicationSectionState &processed = next.processed;
    PagedStore &processedRows = *m_rows[int(GroupNoticeSection::processed)];
    // Looked up before the insertion, which would make the key present in any case. If the row was
    // already there, the processed total stays the same; otherwise it grows by one.
    const bool replaced = processedRows.indexOfKey(groupNoticeRowKey(updated)) >= 0;
    if (processedRows.firstPageLoaded())
        pagedInsertSorted<ManagedGroupApplicationNotice>(
            processedRows, updated, [](const ManagedGroupApplicationNotice &item) { return groupNoticeRowKey(item); },
            &groupNoticeOrdersBefore);
    else
        // The section never loaded: the decided application is its first row.
        handFirstPage(GroupNoticeSection::processed, groupNoticeRowsPage<ManagedGroupApplicationNotice>({ updated }, std::nullopt, false));
    syncItems(processed, GroupNoticeSection::processed);
    if (!replaced)
        processed.totalCount += 1;
    processed.errorMessage.reset();
    processed.loadingMore = false;
    processed.loadMoreFailed = false;
    processed.epoch += 1;
    // The key goes in the same publish that moves the row, so no state in between shows the
    // application as pending and free to decide again.
    next.processingApplicationKeys.remove(processingKey);
    publish(std::move(next));
    if (approve && m_deps.markGroupChanged)
        m_deps.markGroupChanged(notice.groupId);
    // Not waited for: the caller gets true at once, and the server's lists replace the local
    // change when they arrive.
    fireAndForget(reconcileAfterDecision(key));
    co_return true;
}

QCoro::Task<void> GroupNoticeController::reconcileAfterDecision(GroupNoticeSessionKey key)
{
    if (!sameSession(key))
        co_return;
    std::optional<QCoro::Task<void>> summary;
    // The callback is copied into this coroutine's frame, so it lasts through the wait even if the
    // controller is destroyed.
    const auto refreshSummary = m_deps.refreshSummary;
    if (refreshSummary)
        summary.emplace(refreshSummary());
    // Both refreshes outdate running requests and stay silent on failure, which leaves the locally
    // updated lists in place.
    auto pending = refreshAny(GroupNoticeSection::pending, false, true);
    auto processed = refreshAny(GroupNoticeSection::processed, false, true);
    if (summary)
        co_await std::move(*summary);
    co_await std::move(pending);
    co_await std::move(processed);
}
