/*
 * Keeps a filtered, paged list of managed posts or comments in step with the signed-in account,
 * and removes single items from it. load() writes the wanted filter into the state, has
 * startOver() build another store when the filter differs, waits for that store and lets
 * settleOutcome() turn its failure into the state's error. startOver() reads the filter from the
 * state, so the state must be set before it is called. A coroutine that waits may outlive the
 * holder or its store, so load() checks both when it resumes and leaves the state to the newer
 * load if the store was replaced.
 */
#include "viewmodels/creator/creator_comments_view_model.h"

#include "api/client/api_exception.h"
#include "api/mine/creator_comment_providers.h"
#include "api/mine/creator_comment_repository.h"
#include "async/fire_and_forget.h"
#include "platform/http/request_ids.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"
#include "utils/json_read.h"

#include <QPointer>

namespace {

// Joins type and id because the id alone need not be unique across target types: with targetType
// "post" and id 7 the key is "post-7", which stays apart from "comment-7".
QString managedRowKey(const ManagedComment &item)
{
    return item.targetType + u'-' + QString::number(item.id);
}

struct ManagedLoadFailure final {
    QString message;
    bool accessLost = false;
};

// Rethrows the stored exception so that it can be sorted by type. Only an ApiException with status
// 403 or 404 counts as lost access; one without a status equals neither number and stays an
// ordinary failure. Any other exception gets the general load text.
ManagedLoadFailure managedFailureOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        const std::optional<int> status = failure.statusCode();
        return { failure.message(), status == 403 || status == 404 };
    } catch (...) {
        return { QString::fromUtf16(CreatorCommentsViewModel::kLoadFailed), false };
    }
}

// The arguments are taken by value, so the coroutine holds its own share of the repository until
// the page arrives, even if the holder has gone by then.
QCoro::Task<CursorPage<ManagedComment>> fetchManagedPage(std::shared_ptr<CreatorCommentRepository> repository,
    std::optional<qint64> communityId, std::optional<qint64> creatorId, std::optional<QString> cursor, QString status)
{
    auto reading = repository->fetch(communityId, creatorId, std::move(cursor), std::move(status));
    CursorPage<ManagedComment> page = co_await std::move(reading);
    co_return page;
}

} // namespace

CreatorCommentsViewModel::CreatorCommentsViewModel(
    ProviderContainer &container, Kind kind, std::optional<qint64> creatorId)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); },
          std::chrono::milliseconds(0))
    , m_container(container)
    , m_kind(kind)
    , m_creatorId(creatorId)
    , m_repository(container.read(kind == Kind::Post ? creatorPostRepositoryProvider : creatorCommentRepositoryProvider))
{
    // Must come first: load() and the list's getters dereference m_store, which is null until
    // startOver() has built a store.
    startOver();
    container.listen(this, sessionIdentityProvider, [this](const auto &...) { onSessionChanged(); });
    fireAndForget(load());
}

CreatorCommentsViewModel::~CreatorCommentsViewModel() = default;

QString CreatorCommentsViewModel::removalIntent(qint64 id, const QString &reasonCode, const std::optional<QString> &note)
{
    // For id 7, reason "spam" and no note this gives [7,"spam",null]; with the note "null" it
    // gives [7,"spam","null"], a different key in m_intentKeys.
    Json intent = Json::array();
    intent.push_back(id);
    intent.push_back(JsonRead::toStd(reasonCode));
    intent.push_back(note ? Json(JsonRead::toStd(*note)) : Json(nullptr));
    return QString::fromStdString(intent.dump());
}

QList<ManagedComment> CreatorCommentsViewModel::items() const
{
    QList<ManagedComment> shown;
    shown.reserve(m_store->count());
    for (const PagedItem &row : m_store->items()) {
        if (const ManagedComment *item = pagedValue<ManagedComment>(row.value))
            shown.append(*item);
    }
    return shown;
}

bool CreatorCommentsViewModel::loading() const
{
    // The end spinner counts as loading too, so load() refuses a second next page while one is
    // under way.
    return m_store->firstPageLoading() || m_store->isRefreshing() || m_store->state().end == PagedListStatus::End::Spinner;
}

bool CreatorCommentsViewModel::hasMore() const
{
    // A next page that failed is still there to load again.
    return m_store->nextCursor().has_value() || m_store->lastPageFailed();
}

// Builds a store for the filter now in the state and puts it in m_store. The loader captures the
// filter by value, so requests from an older store keep the filter they were built with. With a
// replayedFailure the first request fails with it and reaches no repository.
void CreatorCommentsViewModel::startOver(std::exception_ptr replayedFailure)
{
    const CreatorCommentsState &current = state();
    const std::optional<qint64> communityId = current.community ? std::optional<qint64>(current.community->id) : std::nullopt;
    const QString status = current.processed ? QStringLiteral("processed") : QStringLiteral("all");
    // A list emptied by a failure shows that failure as its first page instead of asking again at once.
    auto replay = std::make_shared<std::exception_ptr>(std::move(replayedFailure));
    PagedStore::Options options;
    options.load = pagedLoader<ManagedComment>(
        [repository = m_repository, communityId, creatorId = m_creatorId, status, replay](const PageRequest &request) {
            // The exchange empties the shared pointer, so the failure is replayed once and the
            // next request goes to the repository. The pointer is shared so that copies of the
            // loader agree on whether it has been used.
            if (*replay) {
                const std::exception_ptr failure = std::exchange(*replay, nullptr);
                // The error is a parameter, not a capture: the coroutine frame keeps its own copy
                // of a parameter, while captures would die with this temporary lambda. The
                // co_return after the throw makes this a coroutine, so the exception comes out
                // where the task is awaited and not from the call.
                return [](std::exception_ptr error) -> QCoro::Task<CursorPage<ManagedComment>> {
                    std::rethrow_exception(error);
                    co_return {};
                }(failure);
            }
            return fetchManagedPage(repository, communityId, creatorId, request.cursor, status);
        },
        &managedRowKey);
    m_store = std::make_shared<PagedStore>(std::move(options));
    bindPagedStore(*m_store, m_container.read(sessionIdentityProvider));
    // The serial rises with each store, so the state tells a new list from the old one even when
    // filter and error are the same.
    CreatorCommentsState next = state();
    ++next.listSerial;
    setState(std::move(next));
}

QCoro::Task<void> CreatorCommentsViewModel::load(CreatorCommentsLoad request)
{
    const QPointer<CreatorCommentsViewModel> self(this);
    if (request.more) {
        if (loading() || !hasMore())
            co_return;
        // This copy keeps the store alive during the wait and shows afterwards whether startOver()
        // has replaced it.
        const std::shared_ptr<PagedStore> store = m_store;
        CreatorCommentsState next = state();
        next.error.reset();
        setState(std::move(next));
        if (store->lastPageFailed())
            co_await store->retryMoreSettled();
        else
            co_await store->moreSettled();
        if (!self || self->m_store != store)
            co_return;
        co_await self->settleOutcome(true);
        co_return;
    }
    CreatorCommentsState next = state();
    // A missing community is itself a filter, so it only counts when changeFilter is set. With
    // community 5 and processed false in the state, a request that gives only processed = true
    // keeps community 5 and still changes the filter.
    const std::optional<ManagedCommunity> community = request.changeFilter ? request.community : next.community;
    const bool processed = request.processed.value_or(next.processed);
    const bool filterChanged = community != next.community || processed != next.processed;
    next.community = community;
    next.processed = processed;
    next.error.reset();
    setState(std::move(next));
    if (filterChanged)
        startOver();
    const std::shared_ptr<PagedStore> store = m_store;
    co_await store->reloadFirstPageSettled();
    if (!self || self->m_store != store)
        co_return;
    co_await self->settleOutcome(false);
}

// Publishes the error of the finished load, or clears it. A next page that failed with status 500
// leaves the rows and adds the error; with 403 the rows go as well. After a first-page load any
// failure removes them.
QCoro::Task<void> CreatorCommentsViewModel::settleOutcome(bool more)
{
    std::exception_ptr error;
    if (m_store->firstPageFailed())
        error = m_store->firstPageError();
    else if (m_store->lastPageFailed())
        error = m_store->lastPageError();
    CreatorCommentsState next = state();
    next.error.reset();
    if (!error) {
        setState(std::move(next));
        co_return;
    }
    const ManagedLoadFailure failure = managedFailureOf(error);
    next.error = failure.message;
    setState(std::move(next));
    // A failed first page shows no rows, and a list the user lost access to ends: the rows of before go.
    if ((!more || failure.accessLost) && m_store->count() > 0) {
        const QPointer<CreatorCommentsViewModel> self(this);
        // The new store is empty and its first load replays the error, so it ends up in the failed
        // state without another request.
        startOver(error);
        const std::shared_ptr<PagedStore> store = m_store;
        co_await store->reloadFirstPageSettled();
        if (!self)
            co_return;
        // Read afresh, because startOver() raised listSerial after next was published; setting
        // next again would turn the serial back.
        CreatorCommentsState shown = self->state();
        shown.error = failure.message;
        self->setState(std::move(shown));
    }
}

QCoro::Task<std::optional<QString>> CreatorCommentsViewModel::remove(
    ManagedComment item, QString reasonCode, std::optional<QString> note)
{
    if (actionRunning())
        co_return QString::fromUtf16(kBusy);
    const QPointer<CreatorCommentsViewModel> self(this);
    // Stays unconfirmed unless the removal is answered either way.
    auto result = std::make_shared<std::optional<QString>>(QString::fromUtf16(kUnconfirmed));
    auto running = runAction(
        [this, item = std::move(item), reasonCode = std::move(reasonCode), note = std::move(note), result](
            ScreenAction &action) mutable -> QCoro::Task<void> {
            setRemoving(true);
            // Worked out before the wait below, which moves the reason and the note away.
            const QString intent = removalIntent(item.id, reasonCode, note);
            QString key = m_intentKeys.value(intent);
            if (key.isEmpty()) {
                key = RequestIds::next();
                m_intentKeys.insert(intent, key);
            }
            const std::shared_ptr<CreatorCommentRepository> repository = m_repository;
            co_await action.wait(repository->remove(std::move(item), std::move(reasonCode), std::move(note), key));
            // Reached only when the repository call did not throw. After a failure the key stays,
            // and the same intent finds it again on the next try.
            m_intentKeys.remove(intent);
            result->reset();
        },
        [result](const ScreenActionFailure &failure) { *result = failure.message; }, QString::fromUtf16(kUnconfirmed));
    (void)co_await std::move(running);
    // The list loads again after success and failure alike, and removing stays set until that load
    // has ended. The holder may disappear during either wait, hence the two checks.
    if (self) {
        co_await self->load();
        if (self)
            self->setRemoving(false);
    }
    // The result is shared with this frame, so it can be read even when the holder is gone.
    co_return *result;
}

// Starting a removal clears the old error; ending one leaves the error alone, since it may come
// from the reload just before.
void CreatorCommentsViewModel::setRemoving(bool removing)
{
    CreatorCommentsState next = state();
    next.removing = removing;
    if (removing)
        next.error.reset();
    setState(std::move(next));
}

// Drops the filter, the error and the keys of the previous account. Only the serial is carried
// over, so that it goes on rising, and the fresh state is set before startOver() reads the filter
// from it.
void CreatorCommentsViewModel::onSessionChanged()
{
    m_intentKeys.clear();
    CreatorCommentsState fresh;
    fresh.listSerial = state().listSerial;
    setState(std::move(fresh));
    startOver();
    fireAndForget(load());
}
