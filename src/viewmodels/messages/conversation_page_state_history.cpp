/*
 * Merges incoming messages into the page's list, pages backwards through older history, and frees
 * the sources of sent media. mergeMessages is the common path: cached pages, service pages and
 * capture reloads go through it, and it returns a list that the caller assigns inside update.
 * While merging, it replaces local copies of sent text and media with the confirmed message. The
 * coroutines note the session, and where needed a history epoch and request number, before they
 * wait, and compare them again before they write, so a late answer cannot land in a changed
 * conversation.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_media_draft.h"
#include "models/im/im_message_merge.h"
#include "providers/provider_container.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/chat_cache/chat_read_cache_providers.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "stores/messages/c2c_guard_providers.h"
#include "viewmodels/messages/c2c_read_reporter.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <utility>

namespace {

// The id must already be trimmed by the caller, because trimming is applied just to the stored
// side of the comparison.
void removeMessageWithId(QList<ImMessage> &messages, const QString &id)
{
    messages.removeIf([&id](const ImMessage &message) { return message.id.trimmed() == id; });
}

bool listsMessageWithId(const QList<ImMessage> &messages, const QString &id)
{
    for (const ImMessage &message : messages) {
        if (message.id.trimmed() == id)
            return true;
    }
    return false;
}

} // namespace

// Works in three passes: drop failed echoes that a local copy already represents, remove local
// copies answered by a sent message, then merge and filter. It changes m_fields on the way, so it
// is not a pure function of its input. For a terminated C2C conversation the result is empty, and
// a caller that assigns it clears the list.
QList<ImMessage> ConversationPageState::mergeMessages(const QList<ImMessage> &incoming)
{
    m_groupReadReporter->request();
    if (isC2cTerminated())
        return {};

    QList<ImMessage> accepted;
    accepted.reserve(incoming.size());
    for (const ImMessage &message : incoming) {
        if (message.isMine && message.deliveryState == ImMessageDeliveryState::Failed) {
            // The client reported this id for a local text copy that is still shown: that copy stands for it.
            bool representedLocally = false;
            for (auto it = m_fields.textSendMessageIds.cbegin(); it != m_fields.textSendMessageIds.cend(); ++it) {
                if (it.value().contains(message.id.trimmed()) && listsMessageWithId(m_fields.messages, it.key())) {
                    representedLocally = true;
                    break;
                }
            }
            if (representedLocally)
                continue;
        }
        accepted.append(message);
    }

    // This pass has to precede mergeImMessages, which starts from m_fields.messages: a local copy
    // still in that list would appear beside its confirmed message.
    for (const ImMessage &message : accepted) {
        if (!message.isMine || message.deliveryState != ImMessageDeliveryState::Sent)
            continue;
        reconcileMediaEcho(message);
        const QString id = message.id.trimmed();
        // The loop walks a copy because it removes entries from the member map, which would
        // invalidate iterators into it. Example: local copy "t1" with reported ids {"a", "b"}
        // loses both its row and its entry when a sent "b" arrives.
        const auto reported = m_fields.textSendMessageIds;
        for (auto it = reported.cbegin(); it != reported.cend(); ++it) {
            if (!it.value().contains(id))
                continue;
            removeMessageWithId(m_fields.messages, it.key());
            m_fields.textSendMessageIds.remove(it.key());
        }
    }

    const bool ready = guardSyncReady();
    // The snapshot is read once so that one merge judges all rows by the same guard state. Until
    // the guard is ready, no row is filtered by its time.
    const C2cGuardSnapshot snapshot = ready ? m_container.read(c2cGuardSnapshotProvider) : C2cGuardSnapshot();
    const QList<ImMessage> merged = mergeImMessages(m_fields.messages, accepted, m_fields.recalledMessageIds);
    QList<ImMessage> shown;
    shown.reserve(merged.size());
    for (const ImMessage &message : merged) {
        if (ready && !snapshot.permits(message.conversationKey, message.sentAt))
            continue;
        if (m_fields.hiddenMessageIdentities.contains(imMessageIdentity(message)))
            continue;
        shown.append(message);
    }
    return shown;
}

// Matches the echo against the ids a draft has seen, confirms the draft, then removes its row and
// its entry, both keyed by the local id.
void ConversationPageState::reconcileMediaEcho(const ImMessage &message)
{
    if (message.deliveryState != ImMessageDeliveryState::Sent)
        return;
    const QString id = message.id.trimmed();
    // Iterating over a copy allows removal from the member map, and it also keeps the draft
    // reference below valid after its entry is gone.
    const auto drafts = m_fields.mediaDrafts;
    for (auto it = drafts.cbegin(); it != drafts.cend(); ++it) {
        const std::shared_ptr<ImMediaDraft> &draft = it.value();
        if (!draft || !draft->seenMessageIds().contains(id))
            continue;
        draft->confirm(message);
        removeMessageWithId(m_fields.messages, it.key());
        m_fields.mediaDrafts.remove(it.key());
        // A running send releases its own source; a voice draft keeps its recording for playback.
        if (!draft->running() && draft->kind() != ImMessageKind::Voice)
            fireAndForget(releaseMedia(draft));
    }
}

// Takes the draft by value so that the coroutine owns a share of it until the release has ended,
// even if the maps and lists have let go of it.
QCoro::Task<void> ConversationPageState::releaseMedia(std::shared_ptr<ImMediaDraft> draft)
{
    // Leaving the held list comes before the wait, so a later releaseIdleMediaSources does not
    // pick the same draft up again.
    m_fields.heldMediaSources.removeAll(draft);
    try {
        auto releasing = draft->release();
        co_await std::move(releasing);
    } catch (...) {
        // A source that cannot be freed now stays where it is; nothing on screen depends on it.
    }
}

void ConversationPageState::releaseIdleMediaSources()
{
    // A copy is needed: a QCoro task starts running at once, so releaseMedia already shortens the
    // member list during this loop.
    const auto held = m_fields.heldMediaSources;
    for (const std::shared_ptr<ImMediaDraft> &draft : held) {
        if (draft && !draft->running())
            fireAndForget(releaseMedia(draft));
    }
}

bool ConversationPageState::usesReadCache() const
{
    const std::shared_ptr<ChatReadCache> cache = m_container.read(chatReadCacheProvider);
    return cache && cache->isEnabled() && cache->isAvailable();
}

// Tries the local cache first, and asks the service only when the cache has nothing older. The
// guard also ensures that the list has a first message, which marks the point to read back from.
QCoro::Task<void> ConversationPageState::loadOlderMessages()
{
    const QPointer<ConversationPageState> self(this);
    const std::shared_ptr<ChatReadCache> cache = m_container.read(chatReadCacheProvider);
    const auto scope = currentSessionScope();
    if (m_fields.loading || m_fields.loadingOlder || m_fields.noMoreHistory || !scope || m_fields.messages.isEmpty()
        || !usesReadCache() || isC2cTerminated() || groupAccessEnd())
        co_return;

    // Numbers this load so that a later one can outdate it: if the counter stood at 4, this load
    // is 5, and its result is dropped once the field holds another number.
    const int request = m_fields.olderLoadRequest + 1;
    update([request](ConversationPageFields &f) {
        f.loadingOlder = true;
        f.olderHistoryFailed = false;
        f.olderLoadRequest = request;
    });
    const qint64 epoch = m_fields.historyEpoch;
    // The self test must stay first, since the remaining conditions read members of an object that
    // may have been destroyed during a wait.
    const auto stale = [this, &self, &scope, epoch, request] {
        return !self || !isCurrentSessionScope(*scope) || m_fields.historyEpoch != epoch
            || m_fields.olderLoadRequest != request;
    };
    try {
        auto cachedReading = cache->read(m_args.conversation, m_fields.messages.first(), kHistoryPageSize);
        const QList<ImMessage> cached = co_await std::move(cachedReading);
        if (!stale()) {
            if (!cached.isEmpty()) {
                update([this, &cached](ConversationPageFields &f) { f.messages = mergeMessages(cached); });
            } else if (m_fields.serviceHistoryExhausted) {
                // With the service exhausted as well, an empty cache answer means the beginning of
                // the history has been reached.
                update([](ConversationPageFields &f) { f.noMoreHistory = true; });
            } else {
                const std::optional<QString> cursor = m_fields.nextHistoryCursor;
                const std::shared_ptr<ImChatClient> client = chatClient();
                const std::shared_ptr<ImConnectionController> controller = connection();
                // Captures by value, without this, because the operation may run after the page
                // has gone.
                std::function<QCoro::Task<ImHistoryPage>()> operation = [client, key = m_args.conversation, cursor] {
                    return client->loadHistoryPage(key, cursor, kHistoryPageSize);
                };
                auto paging = controller->readWhenConnected<ImHistoryPage>(std::move(operation));
                const ImHistoryPage page = co_await std::move(paging);
                if (!stale()) {
                    // A cursor that does not move would fetch the same page again and again:
                    // asking with "m40" and getting "m40" back is turned into a failure, which the
                    // handler below shows as olderHistoryFailed.
                    if (page.nextBeforeMessageId && page.nextBeforeMessageId == cursor)
                        throw ImClientException(
                            ConversationPageTexts::kHistoryStalled, std::nullopt, ImFailureKind::Unknown);
                    update([this, &page](ConversationPageFields &f) {
                        f.nextHistoryCursor = page.nextBeforeMessageId;
                        f.serviceHistoryExhausted = !page.nextBeforeMessageId.has_value();
                        f.messages = mergeMessages(page.messages);
                        f.noMoreHistory = f.serviceHistoryExhausted;
                    });
                }
            }
        }
    } catch (...) {
        if (self && isCurrentSessionScope(*scope) && m_fields.historyEpoch == epoch)
            update([](ConversationPageFields &f) { f.olderHistoryFailed = true; });
    }
    // Reached after success, a stale result and a failure alike. A loadingOlder flag left set
    // would make the guard at the top refuse further loads.
    if (self && m_attached)
        update([](ConversationPageFields &f) { f.loadingOlder = false; });
}

// Consumes the pending mark before it waits, so a mark set during the reload survives and can
// start another one, while captureRehydrating keeps two reloads from overlapping.
QCoro::Task<void> ConversationPageState::rehydrateCaptureMessages()
{
    const QPointer<ConversationPageState> self(this);
    if (groupAccessEnd() || m_fields.recovering || !m_fields.captureRehydrationPending || m_fields.captureRehydrating
        || m_fields.loading || m_fields.error)
        co_return;
    const auto generation = currentSessionGeneration();
    if (!generation)
        co_return;
    m_fields.captureRehydrating = true;
    m_fields.captureRehydrationPending = false;
    try {
        auto reading = readLatestMessages(kCaptureReloadSize);
        const QList<ImMessage> latest = co_await std::move(reading);
        if (self && currentSessionGeneration() == generation)
            update([this, &latest](ConversationPageFields &f) { f.messages = mergeMessages(latest); });
    } catch (...) {
        // Capture notices come back with the next load; nothing to show for a failed reload.
    }
    // Also cleared after a failure or a session change; otherwise later reloads would be turned
    // away.
    if (self)
        m_fields.captureRehydrating = false;
}
