/*
 * Merges two sources of remarks, paged refreshes and single offers, into one published map. Each
 * write to a key raises a shared revision counter and stamps the key with it; a refresh remembers
 * the counter from its start and leaves alone the keys stamped later. Preference versions then
 * decide between older and newer data. When the set of ended partners changes, the affected keys
 * are cleared and the store counts as not loaded, so the next ensureLoaded fetches again.
 */
#include "stores/messages/friend_conversation_remark_store.h"

#include "api/im/conversation_preference_repository.h"
#include "api/im/conversation_preference_repository_providers.h"
#include "api/im/conversation_preference_snapshot.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_providers.h"
#include "stores/messages/c2c_guard_providers.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

QCoro::Task<void> remarkStoreDone()
{
    co_return;
}

// A chat user id " u1 " gives the key "u1"; a blank or absent one with snapshot id 42 gives
// "business:42".
QString remarkKeyOf(const ConversationPreferenceSnapshot &snapshot)
{
    const QString imUserId = snapshot.providerId.value_or(QString()).trimmed();
    return imUserId.isEmpty() ? FriendConversationRemarks::kBusinessKeyPrefix + snapshot.id : imUserId;
}

// QHash returns its keys in no fixed order; sorting makes the order in which keys receive their
// revisions repeatable.
QStringList sortedRemarkKeys(QStringList keys)
{
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

FriendConversationRemarks::FriendConversationRemarks(Ref ref)
    : m_ref(std::move(ref))
{
    // The baseline for relationshipsChanged, which acts only on differences from this set.
    m_terminated = endedPartners();
    const QPointer<FriendConversationRemarks> self(this);
    m_ref.listen(c2cTerminatedPeersProvider, [self](const QSet<QString> &) {
        if (self)
            self->relationshipsChanged();
    });
    m_ref.listen(c2cGuardSnapshotProvider, [self](const C2cGuardSnapshot &) {
        if (self)
            self->relationshipsChanged();
    });
    // Makes isCurrent false for a refresh still waiting for a page, so its result is dropped.
    m_ref.onDispose([self] {
        if (self)
            ++self->m_sessionToken;
    });
}

FriendConversationRemarks::~FriendConversationRemarks() = default;

QCoro::Task<void> FriendConversationRemarks::ensureLoaded()
{
    if (m_loaded)
        return remarkStoreDone();
    return refresh();
}

QCoro::Task<void> FriendConversationRemarks::refresh()
{
    // The checks apply only to starting a refresh; a caller that finds one running goes on to join
    // it.
    if (!m_inFlight.isRunning() && (!m_ref.mounted() || m_ref.read(sessionTerminationBarrierProvider)))
        return remarkStoreDone();
    const QPointer<FriendConversationRemarks> self(this);
    const quint64 token = m_sessionToken;
    return m_inFlight.run([self, token] { return runRefresh(self, token); });
}

QCoro::Task<void> FriendConversationRemarks::runRefresh(QPointer<FriendConversationRemarks> self, quint64 token)
{
    if (!self || !self->m_ref.mounted())
        co_return;
    // Both counters are read before the first request, so any write made while pages arrive is
    // recognised as later. Starting at revision 5, an offer during paging stamps its key 6, and
    // applyRefresh skips that key.
    const qint64 startRevision = self->m_revision;
    const qint64 startGeneration = self->m_relationshipGeneration;
    const SessionIdentity identity = self->m_ref.read(sessionIdentityProvider);
    const std::shared_ptr<ConversationPreferenceRepository> repository
        = self->m_ref.read(conversationPreferenceRepositoryProvider);

    FetchedRemarks fetched;
    std::optional<QString> cursor;
    for (int pages = 1;; ++pages) {
        CursorPage<ConversationPreferenceSnapshot> page;
        try {
            auto fetching = repository->fetch(cursor, ConversationPreferenceType::c2c);
            page = co_await std::move(fetching);
        } catch (...) {
            // A failure of a session that already ended is nobody's concern.
            if (!self || !self->isCurrent(token, identity))
                co_return;
            throw;
        }
        // The store may have been destroyed or its session replaced during the wait, so this comes
        // before any use of its members.
        if (!self || !self->isCurrent(token, identity))
            co_return;
        for (const ConversationPreferenceSnapshot &snapshot : page.items) {
            const QString key = remarkKeyOf(snapshot);
            // A key repeated on a later page keeps its first place in the order but takes the
            // later data.
            if (!fetched.byKey.contains(key))
                fetched.order.append(key);
            fetched.byKey.insert(key, FetchedRemark { snapshot.id, snapshot.conversationRemark, snapshot.version });
        }
        // Without a usable cursor there is nothing to continue from, so paging ends even when
        // hasMore is set.
        if (!page.hasMore || !page.nextCursor || page.nextCursor->isEmpty())
            break;
        // The server's paging is trusted only this far; what was published stays.
        if (pages >= kMaxRefreshPages)
            throw std::runtime_error("conversation remark paging exceeded its page limit");
        cursor = page.nextCursor;
    }
    // Applied only after the last page, because a key missing from the fetched set is treated as
    // removed; a partial set would delete valid remarks.
    self->applyRefresh(fetched, startRevision, startGeneration);
}

bool FriendConversationRemarks::isCurrent(quint64 token, const SessionIdentity &identity) const
{
    return token == m_sessionToken && m_ref.mounted() && m_ref.read(sessionIdentityProvider) == identity;
}

void FriendConversationRemarks::applyRefresh(
    const FetchedRemarks &fetched, qint64 startRevision, qint64 startGeneration)
{
    QHash<QString, QString> next = state();
    for (const QString &key : fetched.order)
        m_imKeysByUserId.insert(fetched.byKey.value(key).friendUserId, key);

    // Visits published keys, keys with a known version and fetched keys. The second group includes
    // partners whose remark is empty, whose version must also go once the server stops listing
    // them.
    QStringList keys = sortedRemarkKeys(next.keys());
    for (const QString &key : sortedRemarkKeys(m_versions.keys()) + fetched.order) {
        if (!keys.contains(key))
            keys.append(key);
    }
    for (const QString &key : std::as_const(keys)) {
        // A write that came after this refresh began is newer than anything the refresh brings.
        if (m_keyRevisions.value(key, 0) > startRevision)
            continue;
        if (m_terminated.contains(key)) {
            next.remove(key);
            continue;
        }
        const auto entry = fetched.byKey.constFind(key);
        if (entry == fetched.byKey.constEnd()) {
            // Forgetting the version as well lets a later offer with any version from 0 up be
            // accepted.
            next.remove(key);
            m_versions.remove(key);
        } else {
            // With version 7 known, a fetched 6 is skipped and a fetched 7 is applied; an unknown
            // key counts as -1.
            if (entry->version < m_versions.value(key, -1))
                continue;
            m_versions.insert(key, entry->version);
            // An empty remark removes the entry but its version stays, so an older preference
            // cannot bring the text back.
            const QString remark = entry->remark.value_or(QString()).trimmed();
            if (remark.isEmpty())
                next.remove(key);
            else
                next.insert(key, remark);
        }
        writeKey(key);
    }
    // If the ended partners changed meanwhile, their keys were stamped and skipped above, so
    // another refresh is needed to fill them.
    m_loaded = m_relationshipGeneration == startGeneration;
    setState(std::move(next));
}

void FriendConversationRemarks::offer(const QString &imUserId, const std::optional<QString> &remark,
    qint64 friendUserId, qint64 version, std::optional<qint64> readRevision)
{
    const QString key = imUserId.trimmed();
    if (key.isEmpty() || m_terminated.contains(key))
        return;
    // An answer read at revision 4 is dropped if its key was written at 6; one read at 6 or later
    // passes.
    if (readRevision && *readRevision < m_keyRevisions.value(key, 0))
        return;
    if (version < m_versions.value(key, -1))
        return;
    m_versions.insert(key, version);
    // Without a positive friend user id no mapping is recorded, and the remark stays out of
    // businessRemarks unless a mapping already exists.
    if (friendUserId > 0)
        m_imKeysByUserId.insert(QString::number(friendUserId), key);
    QHash<QString, QString> next = state();
    const QString trimmed = remark.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        next.remove(key);
    else
        next.insert(key, trimmed);
    writeKey(key);
    setState(std::move(next));
}

QHash<QString, QString> FriendConversationRemarks::businessRemarks() const
{
    QHash<QString, QString> remarks;
    for (auto it = m_imKeysByUserId.constBegin(); it != m_imKeysByUserId.constEnd(); ++it) {
        const auto remark = state().constFind(it.value());
        if (remark != state().constEnd())
            remarks.insert(it.key(), *remark);
    }
    return remarks;
}

void FriendConversationRemarks::relationshipsChanged()
{
    if (!m_ref.mounted())
        return;
    const QSet<QString> current = endedPartners();
    // Partners that newly ended plus those no longer ended: going from {A, B} to {B, C} gives {A,
    // C}.
    const QSet<QString> changed = (current - m_terminated) + (m_terminated - current);
    if (changed.isEmpty())
        return;
    m_terminated = current;
    // Tells a refresh under way that it must not mark the store as loaded.
    ++m_relationshipGeneration;
    QHash<QString, QString> next = state();
    for (const QString &key : sortedRemarkKeys(changed.values())) {
        next.remove(key);
        m_versions.remove(key);
        // The new stamp makes a running refresh and offers read earlier lose for this key.
        writeKey(key);
    }
    // A partner no longer ended gets its remark back only from the next refresh.
    m_loaded = false;
    setState(std::move(next));
}

QSet<QString> FriendConversationRemarks::endedPartners() const
{
    return m_ref.read(c2cTerminatedPeersProvider) + m_ref.read(c2cGuardSnapshotProvider).terminatedPeers();
}

void FriendConversationRemarks::writeKey(const QString &key)
{
    // One counter serves all keys, so a value from revision() can be compared with any key's
    // stamp. The first write gets 1; a key never written counts as 0.
    ++m_revision;
    m_keyRevisions.insert(key, m_revision);
}

const NotifierProvider<FriendConversationRemarks> friendConversationRemarksProvider(
    "friendConversationRemarksProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        (void)ref.watch(sessionTerminationBarrierProvider);
        return std::make_shared<FriendConversationRemarks>(ref);
    });
