/*
 * Runs the load of a conversation screen and its refresh after a recovered connection, and keeps
 * the title, avatar, error and progress flags that go with them. connectAndLoad() checks the group
 * or the one-to-one guard, shows cached messages, connects, reads the newest page and publishes it
 * to the shared timeline. After a wait the code first asks whether the holder still exists and
 * then whether the session is still the same one. A failure goes through recoverFromLoadFailure(),
 * which chooses between keeping what is shown and showing an error. start() belongs before the
 * load, because the title and avatar it sets decide what the load still fills in.
 */
#include "viewmodels/messages/conversation_load_holder.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "async/with_timeout.h"
#include "models/im/im_client_exception.h"
#include "providers/provider_container.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/chat_cache/chat_read_cache_providers.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "stores/messages/friend_conversation_remark_store.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

// Blank text counts as absent and other text is trimmed: "  Ann " gives "Ann", three spaces give
// nothing.
std::optional<QString> normalizedLoadedText(const std::optional<QString> &value)
{
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    return value->trimmed();
}

// Wraps a text in the one exception type whose message errorMessage() passes on to the screen.
ImClientException conversationLoadFailure(const QString &message)
{
    return ImClientException(message, std::nullopt, ImFailureKind::Unknown);
}

// Connection, timeout and server failures of the platform, and transient chat failures, may pass by themselves.
bool isTransientLoadFailure(const std::exception_ptr &failure)
{
    // Rethrowing is how the stored failure's type is found, so the pointer must not be null; both
    // callers hold a caught exception.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &api) {
        return api.type() == ApiExceptionType::connection || api.type() == ApiExceptionType::timeout
            || api.type() == ApiExceptionType::server;
    } catch (const ImClientException &chat) {
        return chat.kind() == ImFailureKind::Transient;
    } catch (...) {
        return false;
    }
}

} // namespace

// Only chat client failures carry a text of their own to the screen; every other type gives the
// general service message.
std::optional<QString> ConversationLoadState::errorMessage() const
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const ImClientException &failure) {
        return failure.message();
    } catch (...) {
        return ConversationPageTexts::kServiceFailed;
    }
}

ConversationLoadHolder::ConversationLoadHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline)
    : ConversationSectionHolder(ConversationLoadState {}, context)
    , m_timeline(timeline)
{
}

ConversationLoadHolder::~ConversationLoadHolder() = default;

void ConversationLoadHolder::start()
{
    const ConversationPageArgs &args = m_context.args();
    update([&args](ConversationLoadState &f) {
        f.title = normalizedLoadedText(args.title);
        f.avatarUrl = normalizedLoadedText(args.avatarUrl);
    });
}

// Only the error is set here; a load that is running goes on, and the next connectAndLoad() with a
// session clears it.
void ConversationLoadHolder::fail(const QString &reason)
{
    update([&reason](ConversationLoadState &f) { f.error = std::make_exception_ptr(conversationLoadFailure(reason)); });
}

ConversationLoadPhase ConversationLoadHolder::phase() const
{
    const ConversationLoadState &load = state();
    // Filled by position with four bools, so the order must follow the fields of
    // ConversationLoadPhase; a swap would still compile.
    return { load.loading, load.error != nullptr, load.recovering, load.showingLocalRecords };
}

// Loads in stages, each of which may outlive the page or the session. A vanished holder ends the
// coroutine silently, while a changed session generation throws into the catch below and is then
// dropped by recoverFromLoadFailure(). A moved history epoch is no failure: the result is left out
// and the load still finishes normally.
QCoro::Task<void> ConversationLoadHolder::connectAndLoad()
{
    const QPointer<ConversationLoadHolder> self(this);
    const auto scope = m_context.currentSessionScope();
    if (!scope) {
        update([](ConversationLoadState &f) {
            f.loading = false;
            f.error = std::make_exception_ptr(conversationLoadFailure(ConversationPageTexts::kSessionExpired));
        });
        co_return;
    }
    // Clears the error of an earlier attempt, so a retry shows progress and not the old failure.
    update([](ConversationLoadState &f) {
        f.loading = true;
        f.error = nullptr;
    });
    ConversationHistoryHolder &history = m_timeline;
    const qint64 generation = scope->generation;
    std::exception_ptr failure;
    try {
        if (!m_context.isGroup()) {
            // The guard is synchronized beside the load, which does not wait for it. A terminated
            // chat is synchronized again too, since its state may have changed on the service;
            // only a ready guard of a running chat is taken as it stands.
            if (!m_context.guardSyncReady() || m_context.isC2cTerminated())
                synchronizeC2cGuardInBackground();
            else
                m_context.setC2cGuardSynced(true);
        }
        // With the page cache switched off the group is verified before anything is shown.
        const auto loadGroupContext = m_links.loadGroupContext;
        // Called through a local copy of the link, which lives in this coroutine's frame and keeps
        // the callable alive while it is awaited, even if the holder goes.
        auto contextLoading = loadGroupContext(false);
        const ConversationGroupContext context = co_await std::move(contextLoading);
        if (!self)
            co_return;
        m_context.requireCurrentSessionGeneration(generation);
        if (m_context.usesReadCache() && !m_context.conversationClosed()) {
            auto showing = showCachedMessages(generation, context);
            co_await std::move(showing);
            if (!self)
                co_return;
            m_context.requireCurrentSessionGeneration(generation);
        }

        auto connecting = m_context.ensureConnected();
        co_await std::move(connecting);
        if (!self)
            co_return;
        m_context.requireCurrentSessionGeneration(generation);

        m_links.readingLatestPage();
        // Taken just before the read and after the cached messages were shown, so only a change
        // during the service read or the metadata read discards the page.
        const qint64 epoch = history.state().historyEpoch;
        const bool paged = m_context.usesReadCache();
        auto reading = history.readLatestPage(paged);
        const ImHistoryPage latest = co_await std::move(reading);
        if (!self)
            co_return;
        m_context.requireCurrentSessionGeneration(generation);
        const QList<ImMessage> &loaded = latest.messages;
        // Must come before the check of serviceHistoryExhausted further down, because this call
        // sets it. Without the read cache the page carries no cursor and paging is not started.
        if (paged)
            history.startPaging(latest);

        if (history.state().historyEpoch == epoch) {
            auto metadataLoading = loadConversationMetadata(m_context.chatClient());
            const std::optional<ImConversation> entry = co_await std::move(metadataLoading);
            if (!self)
                co_return;
            m_context.requireCurrentSessionGeneration(generation);
            // Compared a second time because the metadata read was another wait in which the local
            // history could have been discarded.
            if (history.state().historyEpoch == epoch) {
                update([this, &context, &entry](ConversationLoadState &f) {
                    f.showingLocalRecords = false;
                    // A verified group name replaces any title, while the conversation entry only
                    // fills a missing one. With the title "Ann" from the page arguments and "Anna"
                    // in the entry, a one-to-one chat stays "Ann". The avatar is likewise only
                    // filled in when absent.
                    if (context.detail) {
                        if (auto name = normalizedLoadedText(context.detail->name))
                            f.title = name;
                    } else if (!f.title) {
                        f.title = displayTitle(entry ? std::optional<QString>(entry->title) : std::nullopt);
                    }
                    if (!f.avatarUrl && entry)
                        f.avatarUrl = normalizedLoadedText(entry->avatarUrl);
                });
                history.mergeIn(loaded);
                m_links.showGroupDetail(context.detail);
                m_links.groupLoaded(context, loaded, generation);
                bool goOn = true;
                // While the service still names a cursor, the end of history is left for
                // loadOlderMessages() to find. Without one, only the cache can hold older
                // messages, so it is probed now.
                if (m_context.usesReadCache() && history.state().serviceHistoryExhausted) {
                    auto probing = history.probeOlderCachedHistory(generation, epoch);
                    goOn = co_await std::move(probing);
                    if (!self)
                        co_return;
                }
                // False means the epoch moved on during the probe, so the load neither reports
                // being caught up nor scrolls.
                if (goOn) {
                    m_links.caughtUp();
                    history.scrollToBottom(true);
                }
            }
        }
    } catch (...) {
        // Kept for later because a coroutine may not co_await inside a catch handler, and the
        // recovery has to wait.
        failure = std::current_exception();
    }
    // A step may fail after the page went (the connection ends with the window): nothing is left to recover.
    if (!self)
        co_return;
    if (failure) {
        auto recovering = recoverFromLoadFailure(failure, generation);
        co_await std::move(recovering);
        if (!self)
            co_return;
    }
    // Comes after the recovery, so loading stays true until it is settled whether the failure is
    // shown.
    finishLoad();
}

// Sorts a failed load into three outcomes. Stored records stay without an error if the failure may
// pass by itself, messages already shown stay with a toast, and otherwise the error takes the
// timeline's place. A known reason, such as a dissolved group, leads to the error even when
// messages are shown.
QCoro::Task<void> ConversationLoadHolder::recoverFromLoadFailure(std::exception_ptr failure, qint64 generation)
{
    const QPointer<ConversationLoadHolder> self(this);
    const auto scope = m_context.currentSessionScope();
    // The failure belongs to an earlier session, so it must not mark the current one as failed.
    if (!scope || scope->generation != generation)
        co_return;
    auto rechecking = recheckRelationshipAfterFailure(*scope);
    const std::optional<QString> reason = co_await std::move(rechecking);
    // The recheck waits too, so the holder and the session are checked again before its answer is
    // used.
    if (!self || m_context.currentSessionGeneration() != generation)
        co_return;
    const bool transient = isTransientLoadFailure(failure);
    if (state().showingLocalRecords && transient && !reason && !m_context.conversationClosed()) {
        update([](ConversationLoadState &f) { f.error = nullptr; });
        co_return;
    }
    if (!reason && !m_timeline.state().messages.isEmpty() && (!state().showingLocalRecords || transient)) {
        m_context.toast(ConversationPageTexts::kRefreshFailed);
        co_return;
    }
    // Locally stored records are removed before the error appears, and the flag falls with them,
    // so it never describes an empty timeline.
    if (state().showingLocalRecords)
        m_timeline.update([](ConversationHistoryState &f) { f.messages.clear(); });
    update([&reason, &failure](ConversationLoadState &f) {
        f.showingLocalRecords = false;
        // The reason wins over the original failure, since it tells the user why and
        // errorMessage() can show its text.
        f.error = reason ? std::make_exception_ptr(conversationLoadFailure(*reason)) : failure;
    });
}

// The flag is only reset on an attached page, but the end of the load is reported in either case.
void ConversationLoadHolder::finishLoad()
{
    if (m_context.isAttached())
        update([](ConversationLoadState &f) { f.loading = false; });
    m_links.loadFinished();
}

// Shows the local copy while the connection is still being made. It adds to the load and never
// fails it by a slow or broken cache; only a changed session throws.
QCoro::Task<void> ConversationLoadHolder::showCachedMessages(qint64 generation, ConversationGroupContext context)
{
    const QPointer<ConversationLoadHolder> self(this);
    const std::shared_ptr<ChatReadCache> cache = m_context.container().read(chatReadCacheProvider);
    if (!cache)
        co_return;
    ConversationHistoryHolder &history = m_timeline;
    const qint64 epoch = history.state().historyEpoch;
    // The page cache is built switched off here: the group was verified before this point, and no persisted
    // guard snapshot is consulted, so the local copy replaces nothing when the service answers.
    constexpr bool pageCacheUsable = false;
    QList<ImMessage> cached;
    try {
        auto reading = withTimeout(cache->read(m_context.conversation()), m_context.clock(), kCacheReadBound,
            QStringLiteral("chat cache read"));
        cached = co_await std::move(reading);
    } catch (...) {
        // Slower than the bound or failed: the service load goes on without a local copy.
        cached.clear();
    }
    if (!self)
        co_return;
    m_context.requireCurrentSessionGeneration(generation);
    // An empty cache leaves the state alone as well, so no scroll is requested for a timeline that
    // received nothing.
    if (!m_context.isAttached() || history.state().historyEpoch != epoch || m_context.conversationClosed()
        || cached.isEmpty())
        co_return;
    // The constant keeps showingLocalRecords off while cached messages stand in the timeline, so
    // if the service load then fails without a known reason, recoverFromLoadFailure() keeps them
    // and shows a toast.
    update([](ConversationLoadState &f) { f.showingLocalRecords = pageCacheUsable; });
    m_links.showGroupDetail(context.detail);
    history.mergeIn(cached);
    history.scrollToBottom(true);
}

// Reads the whole conversation list and picks the entry with this conversation's key. No match and
// a failed read both give nothing, so a missing entry cannot fail the load.
QCoro::Task<std::optional<ImConversation>> ConversationLoadHolder::loadConversationMetadata(
    std::shared_ptr<ImChatClient> client)
{
    const std::shared_ptr<ImConnectionController> controller = m_context.connection();
    const QString wanted = m_context.conversation().value();
    try {
        std::function<QCoro::Task<QList<ImConversation>>()> operation
            = [client] { return client->loadConversations(); };
        auto loading = controller->readWhenConnected<QList<ImConversation>>(std::move(operation));
        const QList<ImConversation> conversations = co_await std::move(loading);
        for (const ImConversation &conversation : conversations) {
            if (conversation.key.value() == wanted)
                co_return conversation;
        }
    } catch (...) {
        // The entry only supplies a title and an avatar; the load goes on without them.
    }
    co_return std::nullopt;
}

// A title that merely repeats the target id is no name: for the target "u42" the raw title " u42 "
// is trimmed, matches and gives nothing, which leaves the title unset.
std::optional<QString> ConversationLoadHolder::displayTitle(const std::optional<QString> &raw) const
{
    auto title = normalizedLoadedText(raw);
    if (title && *title == m_context.conversation().targetId)
        return std::nullopt;
    return title;
}

QString ConversationLoadHolder::defaultTitle() const
{
    return m_context.isGroup() ? ConversationPageTexts::kDefaultGroupTitle : ConversationPageTexts::kDefaultC2cTitle;
}

// Idle leaves the switch by its break and takes the label for the kind of chat, as would a value
// that no case names.
QString ConversationLoadHolder::connectionLabel(ImConnectionState state) const
{
    switch (state) {
    case ImConnectionState::Connected:
        return QString();
    case ImConnectionState::Connecting:
    case ImConnectionState::Reconnecting:
        return QStringLiteral("连接中…");
    case ImConnectionState::KickedOut:
        return QStringLiteral("您的账号已在其他设备登录，请重新登录");
    case ImConnectionState::Failed:
    case ImConnectionState::Disconnected:
        return QStringLiteral("连接已断开");
    case ImConnectionState::Idle:
        break;
    }
    return m_context.isGroup() ? QStringLiteral("群聊") : QStringLiteral("私聊");
}

// Looks for a reason the load failed that lies in the relationship and not in the connection. A
// one-to-one chat never gives one here: its guard is synchronized in the background. A group is
// verified by force, and the access store is read afterwards, because the verification may be what
// records the end of access.
QCoro::Task<std::optional<QString>> ConversationLoadHolder::recheckRelationshipAfterFailure(
    ConversationPageSessionScope scope)
{
    const QPointer<ConversationLoadHolder> self(this);
    if (!m_context.isGroup()) {
        synchronizeC2cGuardInBackground();
        co_return std::nullopt;
    }
    try {
        const auto loadGroupContext = m_links.loadGroupContext;
        auto verifying = loadGroupContext(true);
        const ConversationGroupContext context = co_await std::move(verifying);
        // A detail that arrives after the session changed belongs to another viewer and is not
        // shown.
        if (self && m_context.isCurrentSessionScope(scope))
            m_links.showGroupDetail(context.detail);
    } catch (...) {
        // The reason comes from the access store below; a failed reload adds none.
    }
    if (!self)
        co_return std::nullopt;
    if (const GroupAccessEndRef end = m_context.groupAccessEnd())
        co_return end->dissolved ? ConversationPageTexts::kGroupDissolved : ConversationPageTexts::kGroupLeft;
    co_return std::nullopt;
}

// The flag falls first and rises again only if the synchronization returned without throwing and
// the session is unchanged. A failure therefore leaves the guard marked as not synchronized, and
// the caller decides what to do with the exception.
QCoro::Task<void> ConversationLoadHolder::synchronizeC2cGuard()
{
    const QPointer<ConversationLoadHolder> self(this);
    const auto scope = m_context.currentSessionScope();
    m_context.setC2cGuardSynced(false);
    auto synchronizing = runC2cGuardSynchronization();
    co_await std::move(synchronizing);
    if (self && scope && m_context.isCurrentSessionScope(*scope))
        m_context.setC2cGuardSynced(true);
}

void ConversationLoadHolder::synchronizeC2cGuardInBackground()
{
    // The empty handler takes the failure; the flag already tells that the guard was not
    // synchronized.
    fireAndForget(synchronizeC2cGuard(), [](std::exception_ptr) {});
}

QCoro::Task<void> ConversationLoadHolder::runC2cGuardSynchronization()
{
    const C2cGuardSynchronize synchronize = m_context.container().read(c2cGuardSynchronizeProvider);
    // With no function provided there is nothing to wait for, and synchronizeC2cGuard() goes on as
    // after a finished run.
    if (!synchronize)
        co_return;
    auto synchronizing = synchronize();
    co_await std::move(synchronizing);
}

// A lighter pass than connectAndLoad(): it leaves title, avatar and the paging cursor alone and
// merges the newest messages into what is shown. A failure usually changes nothing on screen,
// since the messages from before are still there.
QCoro::Task<void> ConversationLoadHolder::refreshAfterRecovery()
{
    const QPointer<ConversationLoadHolder> self(this);
    const auto scope = m_context.currentSessionScope();
    // The recovering flag keeps a second refresh from starting while one runs.
    if (!scope || state().recovering)
        co_return;
    update([](ConversationLoadState &f) { f.recovering = true; });
    m_links.recoveryStarted();
    refreshFriendRemarks();
    ConversationHistoryHolder &history = m_timeline;
    std::exception_ptr failure;
    try {
        if (m_context.isGroup()) {
            const auto loadGroupContext = m_links.loadGroupContext;
            auto verifying = loadGroupContext(false);
            const ConversationGroupContext context = co_await std::move(verifying);
            if (!self)
                co_return;
            if (m_context.isCurrentSessionScope(*scope))
                m_links.showGroupDetail(context.detail);
        } else {
            // Awaited here, unlike in the first load, so the merge below runs with the guard
            // synchronized; if it throws, no messages are read.
            auto synchronizing = synchronizeC2cGuard();
            co_await std::move(synchronizing);
            if (!self)
                co_return;
        }
        m_context.requireCurrentSessionScope(*scope);
        // Reads messages without a cursor on purpose: calling startPaging() again would send older
        // history back to the newest page after the reader had paged further.
        auto reading = history.readLatestMessages(ConversationHistoryHolder::kHistoryPageSize);
        const QList<ImMessage> latest = co_await std::move(reading);
        if (!self)
            co_return;
        if (m_context.isCurrentSessionScope(*scope) && !m_context.conversationClosed()) {
            // A successful read also clears an error left by an earlier load, so a failed screen
            // returns to its timeline without a reload.
            update([](ConversationLoadState &f) {
                f.showingLocalRecords = false;
                f.error = nullptr;
            });
            history.mergeIn(latest);
            m_links.caughtUp();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Only stored records are given up, and only for a failure that will not pass by itself. A
    // timeout keeps them, and messages from the service stay either way.
    if (failure && m_context.isCurrentSessionScope(*scope) && state().showingLocalRecords
        && !isTransientLoadFailure(failure)) {
        history.update([](ConversationHistoryState &f) { f.messages.clear(); });
        update([&failure](ConversationLoadState &f) {
            f.showingLocalRecords = false;
            f.error = failure;
        });
    }
    // Reached on success and failure alike; the earlier exits after the flag was raised are taken
    // only when the holder is gone.
    update([](ConversationLoadState &f) { f.recovering = false; });
    // The group's follow-up runs only for a group that is shown properly: same session, no error,
    // no mere local records, and access not ended.
    if (m_context.isGroup() && m_context.isCurrentSessionScope(*scope) && !state().error && !state().showingLocalRecords
        && !m_context.groupAccessEnd())
        m_links.groupRecovered();
}

// Starts a new load on the next turn of the event loop. The holder is the timer's context object,
// so Qt drops the call if the holder is destroyed first.
void ConversationLoadHolder::reloadAfterGuardReopened()
{
    const auto scope = m_context.currentSessionScope();
    if (!scope)
        return;
    // Other changes of the same turn may have happened by then, so every condition is checked again.
    QTimer::singleShot(0, this, [this, scope = *scope] {
        // The loading and recovering checks keep this load from running beside another, as
        // connectAndLoad() does not check that itself.
        if (m_context.isCurrentSessionScope(scope) && !state().loading && !state().recovering
            && !m_context.isC2cTerminated() && m_context.guardSyncReady())
            fireAndForget(connectAndLoad());
    });
}

// Runs beside the recovery, which neither waits for the remarks nor fails with them.
void ConversationLoadHolder::refreshFriendRemarks()
{
    if (!m_context.isAttached() || !m_context.currentSessionScope())
        return;
    const std::shared_ptr<FriendConversationRemarks> remarks
        = m_context.container().read(friendConversationRemarksProvider.notifier());
    if (!remarks)
        return;
    // Failures leave the remarks published before; the title falls back by itself.
    fireAndForget(remarks->refresh(), [](std::exception_ptr) {});
}
