// The full sync of ImNotificationPreferenceSynchronizer: the push preference, the conversation pass over every
// preference page, and the pins it replays into the chat service.

#include "services/im/im_notification_preference_synchronizer.h"

#include "api/notification/notification_preference_providers.h"
#include "api/notification/push_preference_repository.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_notification_preference_providers.h"
#include "services/im/im_preference_sync_errors.h"
#include "services/im/im_preference_sync_sources.h"
#include "services/im/im_preference_sync_state.h"
#include "stores/messages/conversation_pins.h"

#include <QPointer>

namespace {

using PassReason = ImPreferenceSyncReason;

// Counts pages per conversation kind: a list whose 100th page is its last still succeeds, while
// one that promises more after it fails with TooManyPages before a 101st fetch.
constexpr int kPreferenceMaxPages = 100;

constexpr QLatin1StringView kPinPendingPrefix("pin:");

// A cursor is a decimal integer of any length; compares a and b, both digit texts without a sign.
int comparePreferenceCursors(QStringView a, QStringView b)
{
    // Leading zeros would upset the length comparison below. The last digit stays, so "000"
    // becomes "0" rather than an empty text.
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    // Without leading zeros the longer text is the larger number: "9" sorts before "10" here,
    // although plain text order would put it after. Nothing is converted to an integer, so a long
    // cursor cannot overflow.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Admits only the ASCII digits, the form comparePreferenceCursors relies on; a sign, a space or a
// digit of another script is refused.
bool isPreferenceCursorText(const QString &text)
{
    // The loop alone would accept an empty text. readPages turns a missing next cursor into one,
    // so this test catches a page that promises more without saying where.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

// Reads the push preference first, because its version labels the conversation pass that follows.
// A throw before all pages are read leaves fullSyncDone false and completedVersion empty; errors
// kept during a complete pass show up in fullSyncFailed instead.
QCoro::Task<void> ImNotificationPreferenceSynchronizer::fullSyncJob(
    ImPreferenceSyncContext context, ImChatClient *client, Check check)
{
    // This object can be destroyed while the coroutine is suspended. The QPointer then turns null,
    // so self has to be tested after each await before any member is touched.
    QPointer<ImNotificationPreferenceSynchronizer> self(this);
    requireCurrent(context, check);
    m_state->fullSyncDone = false;
    m_state->completedVersion.reset();
    m_state->fullSyncFailed = false;

    const std::shared_ptr<PushPreferenceRepository> repository = m_ref.read(pushPreferenceRepositoryProvider);
    auto fetching = repository->fetch();
    const PushPreference preference = co_await std::move(fetching);
    if (!self)
        throw ImPreferenceSyncErrors::failure(PassReason::ContextChanged);
    requireCurrent(context, check);
    // A preference read earlier may already be newer than this answer.
    if (!m_state->pushPreference || m_state->pushPreference->version < preference.version)
        m_state->pushPreference = preference;

    auto pass = syncConversations(context, client, check);
    co_await std::move(pass);
}

QCoro::Task<void> ImNotificationPreferenceSynchronizer::syncConversations(
    ImPreferenceSyncContext context, ImChatClient *client, Check check)
{
    QPointer<ImNotificationPreferenceSynchronizer> self(this);
    requireCurrent(context, check);
    if (!m_state->pushPreference)
        throw ImPreferenceSyncErrors::failure(PassReason::ContextChanged);
    // Taken before the awaits, since the stored preference can be replaced by a newer one while
    // the pages are read.
    const qint64 version = m_state->pushPreference->version;
    ImPreferenceSyncPass pass;

    PinStates pinStates;
    // C++ forbids co_await inside a catch handler and the state must be checked after resuming
    // anyway, so the exception is carried out here and dealt with after the self and context
    // checks.
    std::exception_ptr loadFailure;
    try {
        auto loading = client->loadConversationPinStates();
        pinStates = co_await std::move(loading);
    } catch (...) {
        loadFailure = std::current_exception();
    }
    if (!self)
        throw ImPreferenceSyncErrors::failure(PassReason::ContextChanged);
    requireCurrent(context, check);
    // Missing pin states do not stop the pass: the mute preferences are still worth reading, and
    // replayPin marks each pin as pending when pinStates is empty.
    if (loadFailure) {
        pinStates.reset();
        pass.keep(loadFailure);
    }

    // Both reads take pinStates and pass by reference. They live in this frame, which stays alive
    // because each read is awaited before going on.
    auto groups = readPages(context, client, ImConversationKind::Group, check, pinStates, pass);
    co_await std::move(groups);
    if (!self)
        throw ImPreferenceSyncErrors::failure(PassReason::ContextChanged);
    auto peers = readPages(context, client, ImConversationKind::C2c, check, pinStates, pass);
    co_await std::move(peers);
    if (!self)
        throw ImPreferenceSyncErrors::failure(PassReason::ContextChanged);

    // A friend the server no longer lists has nothing left to write.
    ImPreferenceSyncState &s = *m_state;
    // keys() returns a separate list, so the loop can remove from the hash. This must come after
    // the complete C2C read: readPages throws on a broken list, as otherwise friends on an unread
    // page would be dropped here.
    const QList<QString> known = s.desiredC2c.keys();
    for (const QString &id : known) {
        if (pass.seenC2c.contains(id))
            continue;
        s.desiredC2c.remove(id);
        s.appliedC2c.remove(id);
        s.friendPacing.remove(id);
        markPending(context, QStringLiteral("c2c:") + id, false);
    }

    requireCurrent(context, check);
    // The lists count as read even when single pins failed, so the state is recorded and the
    // friends are settled before the kept error is rethrown.
    s.fullSyncDone = true;
    s.completedVersion = version;
    s.fullSyncFailed = static_cast<bool>(pass.firstError);
    settleFriends(context);

    if (pass.firstError)
        std::rethrow_exception(pass.firstError);
    if (!pass.deferred && s.friendPacing.isEmpty()) {
        // A pass that started at version 4 must not clear the account mark once version 5 is
        // stored, because it did not run for that newer preference.
        if (s.pushPreference && version == s.pushPreference->version)
            markPending(context, ImNotificationPreferencePending::kAccountKey, false);
        cancelRetry();
        s.retries = 0;
        co_return;
    }
    // Everything was read, but friend writes are still outstanding. isFriendWriteDeferral tells
    // this failure apart from the others.
    throw ImPreferenceSyncErrors::failure(PassReason::C2cDeferred);
}

// Walks the cursor pages of one kind, merging each entry's mute setting into the desired values
// and replaying its pin. Pin failures are collected in pass; a stale context or a broken page
// chain ends the read by throwing.
QCoro::Task<void> ImNotificationPreferenceSynchronizer::readPages(ImPreferenceSyncContext context, ImChatClient *client,
    ImConversationKind kind, Check check, const PinStates &pinStates, ImPreferenceSyncPass &pass)
{
    QPointer<ImNotificationPreferenceSynchronizer> self(this);
    requireCurrent(context, check);
    const ImPreferenceSyncPageReader reader = m_ref.read(imPreferenceSyncPageReaderProvider);
    std::optional<QString> cursor;
    QSet<QString> seenCursors;
    for (int page = 0;; ++page) {
        if (page >= kPreferenceMaxPages)
            throw ImPreferenceSyncErrors::failure(PassReason::TooManyPages);
        requireCurrent(context, check);
        auto fetching = reader(kind, cursor);
        const ImPreferenceSyncPage result = co_await std::move(fetching);
        if (!self)
            throw ImPreferenceSyncErrors::failure(PassReason::ContextChanged);
        requireCurrent(context, check);

        for (const ImPreferenceSyncEntry &entry : result.entries) {
            const QString id = entry.conversationId.value_or(QString()).trimmed();
            if (id.isEmpty())
                continue;
            const bool c2c = kind == ImConversationKind::C2c;
            // Recorded even if the value below is not replaced, since syncConversations forgets
            // each desired friend absent from this set.
            if (c2c)
                pass.seenC2c.insert(id);
            ImPreferenceSyncState &s = *m_state;
            const ImPreferenceSyncValue value { entry.hasPreference, entry.muted, entry.version };
            QHash<QString, ImPreferenceSyncValue> &desired = c2c ? s.desiredC2c : s.desiredGroups;
            const auto kept = desired.constFind(id);
            // With version 7 kept, an incoming 8 replaces it and a 6 does not; another 7 does so
            // only if it has a preference and the kept one has none. The end test comes first
            // because kept cannot be dereferenced there.
            const bool replace = kept == desired.constEnd() || value.version > kept->version
                || (value.version == kept->version && value.hasPreference && !kept->hasPreference);
            if (replace) {
                desired.insert(id, value);
                // The pacing entry belonged to the replaced value and must not hold back the new
                // one.
                if (c2c)
                    s.friendPacing.remove(id);
            }

            const ImConversationKey key = c2c ? ImConversationKey::c2c(id) : ImConversationKey::group(id);
            std::exception_ptr replayFailure;
            try {
                auto replay = replayPin(context, client, key, entry.pinned, pinStates, check, entry.version);
                co_await std::move(replay);
            } catch (...) {
                replayFailure = std::current_exception();
            }
            if (!self)
                throw ImPreferenceSyncErrors::failure(PassReason::ContextChanged);
            if (replayFailure) {
                // A changed context throws here and ends the pass, instead of being collected as
                // the failure of one pin.
                requireCurrent(context, check);
                pass.keep(replayFailure);
            }
        }

        if (!result.hasMore)
            co_return;
        const QString next = result.nextCursor.value_or(QString());
        const QString current = cursor.value_or(QStringLiteral("0"));
        // Each cursor must be larger than the one before, with "0" standing in for the first page.
        // After "20", "100" is accepted, while "20" or "15" would repeat entries and fails with
        // IncompleteList.
        if (!isPreferenceCursorText(next) || comparePreferenceCursors(next, current) <= 0 || seenCursors.contains(next))
            throw ImPreferenceSyncErrors::failure(PassReason::IncompleteList);
        seenCursors.insert(next);
        cursor = next;
    }
}

// Offers the server's pin to the local store, then writes to the chat service only if that service
// lists the conversation with a different pin.
QCoro::Task<void> ImNotificationPreferenceSynchronizer::replayPin(ImPreferenceSyncContext context, ImChatClient *client,
    ImConversationKey key, bool pinned, const PinStates &pinStates, Check check, qint64 version)
{
    requireCurrent(context, check);
    const std::shared_ptr<ConversationPins> pins = m_ref.read(conversationPinsProvider.notifier());
    pins->offer(key, pinned, version);
    const QString pendingKey = kPinPendingPrefix + key.value();
    // Without the service's states there is nothing to compare with, so the pin stays marked and
    // readPages collects the failure.
    if (!pinStates) {
        markPending(context, pendingKey, true);
        throw ImPreferenceSyncErrors::failure(PassReason::PinStatesMissing);
    }
    const auto listed = pinStates->constFind(key.value());
    const std::optional<ConversationPin> local = pins->pinOf(key);
    // Compares with what the store holds after the offer, not with the pinned argument: listed
    // false and stored true leads to a write.
    if (listed != pinStates->constEnd() && local && *listed != local->pinned) {
        auto applying = applyPin(context, client, key, check);
        co_await std::move(applying);
        co_return;
    }
    // Not listed by the chat service, or already in line.
    markPending(context, pendingKey, false);
}

QCoro::Task<void> ImNotificationPreferenceSynchronizer::applyPin(
    ImPreferenceSyncContext context, ImChatClient *client, ImConversationKey key, Check check)
{
    QPointer<ImNotificationPreferenceSynchronizer> self(this);
    requireCurrent(context, check);
    const std::optional<ConversationPin> entry = m_ref.read(conversationPinsProvider.notifier())->pinOf(key);
    if (!entry)
        co_return;
    const QString pendingKey = kPinPendingPrefix + key.value();
    // Marked before the write, so a failed or abandoned write leaves the pin pending.
    markPending(context, pendingKey, true);
    const bool pinned = entry->pinned;
    auto action = [client, key, pinned]() { return client->setConversationPinned(key, pinned); };
    auto writing = writeSdk(std::move(action));
    co_await std::move(writing);
    if (!self)
        throw ImPreferenceSyncErrors::failure(PassReason::ContextChanged);
    requireCurrent(context, check);
    // A newer pin offered meanwhile stays marked for the next pass.
    const std::optional<ConversationPin> now = m_ref.read(conversationPinsProvider.notifier())->pinOf(key);
    // If true was written and the store now says false, the mark stays; it also stays when the
    // entry is gone.
    if (now && now->pinned == pinned)
        markPending(context, pendingKey, false);
}

// Runs one SDK write, counts it and publishes its completion as lastWrite. The write's own
// exception still reaches the caller.
QCoro::Task<void> ImNotificationPreferenceSynchronizer::writeSdk(std::function<QCoro::Task<void>()> action)
{
    QPointer<ImNotificationPreferenceSynchronizer> self(this);
    ++m_state->attempted;
    Completer<void> settled;
    m_state->lastWrite = settled;
    std::exception_ptr failure;
    try {
        auto writing = action();
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    // Completed after success and failure alike, so it tells only that the write has ended. The
    // local handle is used because this object may be gone; only the failure counter needs self.
    settled.complete();
    if (failure) {
        if (self)
            ++m_state->failed;
        std::rethrow_exception(failure);
    }
}
