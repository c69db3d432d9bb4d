/*
 * Records which group conversations have ended and lifts such a record when the group service
 * shows the group open again. Events and other callers write through end() and confirm();
 * reconcile() re-checks recorded ends one at a time, and synchronizeMemberships() finds unrecorded
 * ones by comparing ids with a full listing. After a wait, the coroutines touch the store only
 * once they have checked that it exists, is not disposed and still serves the identity they
 * started with. The change counter tells a running sync that its listing may be outdated.
 */
#include "stores/groups/group_access_store.h"

#include "api/chat/chat_group_repository.h"
#include "async/single_flight.h"
#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_summary.h"
#include "models/im/im_event.h"
#include "services/im/im_chat_client.h"
#include "utils/text.h"

#include <QPointer>
#include <QSet>

#include <variant>

namespace {

QString groupAccessTrimmedProviderId(const std::optional<QString> &providerGroupId)
{
    return providerGroupId ? Text::trim(*providerGroupId) : QString();
}

// The trimmed, non-blank ids once each, in the given order.
QStringList groupAccessNormalizedIds(const QStringList &ids)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &id : ids) {
        const QString trimmed = Text::trim(id);
        if (!trimmed.isEmpty() && !seen.contains(trimmed)) {
            seen.insert(trimmed);
            result.append(trimmed);
        }
    }
    return result;
}

} // namespace

GroupAccessStore::GroupAccessStore(GroupAccessStoreDependencies dependencies)
    : m_dependencies(std::move(dependencies))
    , m_synchronization(std::make_unique<SingleFlight<void>>())
{
    if (m_dependencies.chatClient) {
        m_events = m_dependencies.chatClient->events().subscribe(this, [this](const ImEvent &event) {
            // Covers an event that still arrives after dispose().
            if (m_disposed)
                return;
            if (const auto *ended = std::get_if<ImGroupAccessEnded>(&event))
                end(ended->groupId, ended->dissolved);
        });
    }
}

GroupAccessStore::~GroupAccessStore()
{
    m_events.disconnect();
}

void GroupAccessStore::dispose()
{
    m_disposed = true;
    m_events.disconnect();
}

bool GroupAccessStore::isCurrent(const SessionIdentity &started) const
{
    // Without an identity function, only disposal makes a running check outdated.
    return !m_disposed && (!m_dependencies.sessionIdentity || m_dependencies.sessionIdentity() == started);
}

void GroupAccessStore::end(const QString &imGroupId, bool dissolved)
{
    const QString id = Text::trim(imGroupId);
    if (id.isEmpty())
        return;
    // Raised even when the group is already recorded, so a sync in progress drops its result after
    // any end.
    ++m_changeCounter;
    if (m_dependencies.forgetCachedGroup)
        m_dependencies.forgetCachedGroup(id);
    GroupAccessState next = state();
    const GroupAccessEndRef existing = next.entry(id);
    // A new object is made even for a repeated end, so a confirm() that holds the older reference
    // no longer matches. The dissolved mark sticks: end(id, false) on a dissolved group gives
    // false || true, which is true.
    auto entry = std::make_shared<GroupAccessEnd>();
    entry->dissolved = dissolved || (existing && existing->dissolved);
    next.put(id, std::move(entry));
    setState(std::move(next));
}

bool GroupAccessStore::confirm(const ChatGroupDetail &detail, const GroupAccessEndRef &expected)
{
    const QString id = groupAccessTrimmedProviderId(detail.providerGroupId);
    // Compares pointers, not contents. A null `expected` matches only while the group has no
    // entry, and a group that ended again since the caller looked is refused even if both records
    // say the same.
    if (id.isEmpty() || state().entry(id) != expected)
        return false;
    if (detail.status == u"active" && detail.membershipStatus == u"active") {
        // A dissolved group is never lifted here: only a new session forgets it.
        if (!detail.canEnterChat || (expected && expected->dissolved))
            return false;
        // Counted even when there is no entry to lift: the group was just seen active, so a sync
        // that began earlier must not end it on the strength of an older listing.
        ++m_changeCounter;
        if (expected) {
            GroupAccessState next = state();
            next.remove(id);
            setState(std::move(next));
        }
        return true;
    }
    // Reached when either status is something other than "active". An active group whose
    // membership is not active is recorded with dissolved false, so a later confirm() can still
    // lift it.
    end(id, detail.status == u"dissolved");
    return false;
}

QCoro::Task<void> GroupAccessStore::reconcile(QStringList imGroupIds)
{
    // The coroutine can outlive the store; this pointer turns null then and is tested before any
    // member is used.
    const QPointer<GroupAccessStore> self(this);
    const SessionIdentity started
        = m_dependencies.sessionIdentity ? m_dependencies.sessionIdentity() : SessionIdentity {};
    // A copy, since end() and confirm() may change the state during the waits. Its references are
    // also what confirm() compares, so a group that ended again meanwhile is left alone.
    const QList<GroupAccessState::Entry> entries = state().entries();
    const std::shared_ptr<ChatGroupRepository> repository
        = m_dependencies.repository ? m_dependencies.repository() : nullptr;
    if (!repository)
        co_return;
    const QStringList ids = groupAccessNormalizedIds(imGroupIds);
    for (const GroupAccessState::Entry &entry : entries) {
        if (!ids.contains(entry.first) || entry.second->dissolved)
            continue;
        try {
            ChatGroupMineQuery query;
            query.providerGroupId = entry.first;
            query.limit = 1;
            auto listing = repository->fetchMine(QStringLiteral("active"), query);
            const CursorPage<ChatGroupSummary> page = co_await std::move(listing);
            if (!self || !self->isCurrent(started))
                co_return;
            // The listing serves to find the platform id that fetchDetail() needs. With no single
            // exact match, the recorded end stands.
            if (page.items.size() != 1
                || groupAccessTrimmedProviderId(page.items.first().providerGroupId) != entry.first)
                continue;
            const qint64 chatGroupId = page.items.first().id;
            auto fetching = repository->fetchDetail(chatGroupId, entry.first);
            const ChatGroupDetail detail = co_await std::move(fetching);
            if (!self || !self->isCurrent(started))
                co_return;
            // confirm() looks only at the chat group id, so the platform id is checked here.
            if (detail.id == chatGroupId)
                (void)self->confirm(detail, entry.second);
        } catch (...) {
            // One group's failed lookup must not keep the others from being checked.
        }
    }
}

QCoro::Task<void> GroupAccessStore::synchronizeMemberships(QStringList imGroupIds)
{
    if (imGroupIds.isEmpty())
        co_return;
    const QPointer<GroupAccessStore> self(this);
    // A call that joins a running sync waits for that run, which compares the ids it was started
    // with; the joining call's own ids are not looked at.
    auto run = m_synchronization->run([self, imGroupIds]() -> QCoro::Task<void> {
        if (!self)
            return []() -> QCoro::Task<void> { co_return; }();
        return self->runSynchronization(imGroupIds);
    });
    co_await std::move(run);
}

QCoro::Task<void> GroupAccessStore::runSynchronization(QStringList imGroupIds)
{
    const QPointer<GroupAccessStore> self(this);
    const SessionIdentity started
        = m_dependencies.sessionIdentity ? m_dependencies.sessionIdentity() : SessionIdentity {};
    const GroupAccessState initial = state();
    // Taken before the first request, so that any change during the whole listing shows up as a
    // difference at the end.
    const qint64 counter = m_changeCounter;
    const std::shared_ptr<ChatGroupRepository> repository
        = m_dependencies.repository ? m_dependencies.repository() : nullptr;
    if (!repository)
        co_return;
    const QStringList ids = groupAccessNormalizedIds(imGroupIds);
    QSet<QString> active;
    QSet<QString> seenCursors;
    std::optional<QString> cursor;
    // At most 100 pages of 100 groups, 10,000 in all. Running out of pages leaves the listing
    // incomplete, so no access is ended.
    for (int pageIndex = 0; pageIndex < kSyncMaxPages; ++pageIndex) {
        CursorPage<ChatGroupSummary> page;
        try {
            ChatGroupMineQuery query;
            query.cursor = cursor;
            query.limit = kSyncPageSize;
            auto listing = repository->fetchMine(QStringLiteral("active"), query);
            page = co_await std::move(listing);
        } catch (...) {
            co_return; // access ends only after a complete listing
        }
        if (!self || !self->isCurrent(started))
            co_return;
        for (const ChatGroupSummary &summary : page.items) {
            const QString id = groupAccessTrimmedProviderId(summary.providerGroupId);
            if (!id.isEmpty() && summary.status == u"active" && summary.myStatus == u"active")
                active.insert(id);
        }
        if (!page.hasMore) {
            // Something ended or was confirmed while the pages were loading, so the listing may
            // contradict newer knowledge. The whole result is dropped, not merged.
            if (self->m_changeCounter != counter)
                co_return;
            for (const QString &id : ids) {
                if (!active.contains(id) && !self->state().contains(id) && !initial.contains(id))
                    self->end(id, false);
            }
            co_return;
        }
        // More pages are announced, but the cursor is missing, blank or already used. Cursors A,
        // B, A would go round in circles, so the run stops at the repeat and ends nothing.
        if (!page.nextCursor || Text::isBlank(*page.nextCursor) || seenCursors.contains(*page.nextCursor))
            co_return;
        seenCursors.insert(*page.nextCursor);
        cursor = page.nextCursor;
    }
}
