/*
 * Loads a conversation page from its first display to its settled state, including recovery when
 * loading fails. connectAndLoad verifies the group context, shows cached messages if it can,
 * connects, reads the newest page and merges it; a failure goes to recoverFromLoadFailure, and
 * finishLoad closes either path. Since every wait can outlast the page or the session, the code
 * checks a guarded pointer and the session generation before it touches state again. The remaining
 * methods supply titles, connection labels and the C2C guard synchronization.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "providers/provider_container.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "viewmodels/messages/c2c_read_reporter.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <utility>

namespace {

// Blank text counts as missing: "  Team " becomes "Team", while "   " becomes nullopt, so callers
// can fall back with a single test.
std::optional<QString> normalizedLoadedText(const std::optional<QString> &value)
{
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    return value->trimmed();
}

ImClientException conversationLoadFailure(const QString &message)
{
    return ImClientException(message, std::nullopt, ImFailureKind::Unknown);
}

// Connection, timeout and server failures of the platform, and transient chat failures, may pass by themselves.
bool isTransientLoadFailure(const std::exception_ptr &failure)
{
    // Rethrowing is how the type inside an exception_ptr can be examined. A timeout from the
    // platform gives true; a failure built by conversationLoadFailure has kind Unknown and gives
    // false.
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

// After a wait the self check comes first, because the generation check uses the object. The
// generation checks sit inside the try, so what they throw reaches recoverFromLoadFailure, which
// leaves the page alone if the session has changed.
QCoro::Task<void> ConversationPageState::connectAndLoad()
{
    const QPointer<ConversationPageState> self(this);
    const auto scope = currentSessionScope();
    // Without a session there is nothing to load or recover, so the error is set and loading ends
    // here without finishLoad.
    if (!scope) {
        update([](ConversationPageFields &f) {
            f.loading = false;
            f.error = std::make_exception_ptr(conversationLoadFailure(ConversationPageTexts::kSessionExpired));
        });
        co_return;
    }
    update([](ConversationPageFields &f) {
        f.loading = true;
        f.error = nullptr;
    });
    const qint64 generation = scope->generation;
    std::exception_ptr failure;
    try {
        if (!isGroup()) {
            // The guard is synchronized beside the load, which does not wait for it. If it is
            // ready and the conversation is not terminated, it is simply marked as synchronized.
            if (!guardSyncReady() || isC2cTerminated())
                synchronizeC2cGuardInBackground();
            else
                m_fields.c2cGuardSynced = true;
        }
        // With the page cache switched off the group is verified before anything is shown.
        auto contextLoading = loadGroupContext();
        const ConversationGroupContext context = co_await std::move(contextLoading);
        if (!self)
            co_return;
        requireCurrentSessionGeneration(generation);
        // Cached messages go on screen before the connection is attempted, so the page has content
        // even if connecting is slow or fails.
        if (usesReadCache() && !conversationClosed()) {
            auto showing = showCachedMessages(generation, context);
            co_await std::move(showing);
            if (!self)
                co_return;
            requireCurrentSessionGeneration(generation);
        }

        const std::shared_ptr<ImConnectionController> controller = connection();
        auto connecting = controller->ensureConnected();
        co_await std::move(connecting);
        if (!self)
            co_return;
        requireCurrentSessionGeneration(generation);

        // Cleared before the read starts, so a mark found by finishLoad was set during or after
        // this read and still calls for a reload.
        m_fields.captureRehydrationPending = false;
        // Taken before the read and compared after it and again after the metadata. If the history
        // was reset meanwhile, the page is discarded without an error and finishLoad still runs.
        const qint64 epoch = m_fields.historyEpoch;
        // Kept in a variable because the cache can become available or unavailable during the
        // wait, and the cursor below must match the way this page was actually read.
        const bool paged = usesReadCache();
        auto reading = readLatestPage(paged);
        const ImHistoryPage latest = co_await std::move(reading);
        if (!self)
            co_return;
        requireCurrentSessionGeneration(generation);
        const QList<ImMessage> &loaded = latest.messages;
        if (paged) {
            m_fields.nextHistoryCursor = latest.nextBeforeMessageId;
            // A page without a next cursor is the service's last one; loadOlderMessages relies on
            // this to know when to stop asking.
            m_fields.serviceHistoryExhausted = !latest.nextBeforeMessageId.has_value();
        }

        if (m_fields.historyEpoch == epoch) {
            auto metadataLoading = loadConversationMetadata(chatClient());
            const std::optional<ImConversation> entry = co_await std::move(metadataLoading);
            if (!self)
                co_return;
            requireCurrentSessionGeneration(generation);
            if (m_fields.historyEpoch == epoch) {
                update([this, &loaded, &context, &entry](ConversationPageFields &f) {
                    f.showingLocalRecords = false;
                    f.messages = mergeMessages(loaded);
                    f.groupDetail = context.detail;
                    // The group's own name replaces any title, but a blank one leaves the title as
                    // it is. Without group detail, the conversation entry fills the title only
                    // when none is set.
                    if (context.detail) {
                        if (auto name = normalizedLoadedText(context.detail->name))
                            f.title = name;
                    } else if (!f.title) {
                        f.title = displayTitle(entry ? std::optional<QString>(entry->title) : std::nullopt);
                    }
                    if (!f.avatarUrl && entry)
                        f.avatarUrl = normalizedLoadedText(entry->avatarUrl);
                });
                finishGroupLoad(context, loaded, generation);
                bool goOn = true;
                // The service has nothing older, but the cache might, so it is probed before the
                // page settles. If the probe answers false, neither the read mark nor the scroll
                // follows.
                if (usesReadCache() && m_fields.serviceHistoryExhausted) {
                    auto probing = probeOlderCachedHistory(generation, epoch);
                    goOn = co_await std::move(probing);
                    if (!self)
                        co_return;
                }
                if (goOn) {
                    fireAndForget(markConversationRead());
                    scrollToBottom(true);
                }
            }
        }
    } catch (...) {
        // C++ does not allow co_await inside a handler, so the exception is stored and the
        // recovery is awaited after the try block.
        failure = std::current_exception();
    }
    if (failure) {
        auto recovering = recoverFromLoadFailure(failure, generation);
        co_await std::move(recovering);
        if (!self)
            co_return;
    }
    finishLoad();
}

// Ends in one of three ways: local records stay without an error, loaded messages stay with a
// toast, or the page shows an error. A reason found by the recheck, such as a dissolved group,
// leads to the error page in every case.
QCoro::Task<void> ConversationPageState::recoverFromLoadFailure(std::exception_ptr failure, qint64 generation)
{
    const QPointer<ConversationPageState> self(this);
    const auto scope = currentSessionScope();
    if (!scope || scope->generation != generation)
        co_return;
    auto rechecking = recheckRelationshipAfterFailure(*scope);
    const std::optional<QString> reason = co_await std::move(rechecking);
    if (!self || currentSessionGeneration() != generation)
        co_return;
    const bool transient = isTransientLoadFailure(failure);
    // A passing failure over cached records is kept quiet, and those records remain readable.
    if (m_fields.showingLocalRecords && transient && !reason && !conversationClosed()) {
        update([](ConversationPageFields &f) { f.error = nullptr; });
        co_return;
    }
    // Example: service messages on screen and a permanent failure give a toast, while cached
    // records with the same failure fall through to the error below.
    if (!reason && !m_fields.messages.isEmpty() && (!m_fields.showingLocalRecords || transient)) {
        Q_EMIT toastRequested(ConversationPageTexts::kRefreshFailed);
        co_return;
    }
    update([&reason, &failure](ConversationPageFields &f) {
        // Local records are removed before the flag is reset, since the flag is what tells them
        // apart from service messages, which stay in the list.
        if (f.showingLocalRecords)
            f.messages.clear();
        f.showingLocalRecords = false;
        f.error = reason ? std::make_exception_ptr(conversationLoadFailure(*reason)) : failure;
    });
}

// Runs after success and after recovery, because it reads the error that recovery may have set.
// The reporters are woken once loading is false, and the capture reload starts last, as it refuses
// to run while loading or error is set.
void ConversationPageState::finishLoad()
{
    if (m_attached)
        update([](ConversationPageFields &f) { f.loading = false; });
    m_readReporter->wake();
    m_groupReadReporter->wake();
    captureSurfaceVisibilityChanged();
    if (m_fields.error)
        stopGroupTimers();
    if (!m_fields.error && !m_fields.showingLocalRecords)
        fireAndForget(rehydrateCaptureMessages());
}

// The read is passed as an operation that readWhenConnected can start later, so it owns its
// client, key and limit instead of pointing into this call.
QCoro::Task<QList<ImMessage>> ConversationPageState::readLatestMessages(qint64 limit)
{
    const std::shared_ptr<ImChatClient> client = chatClient();
    const std::shared_ptr<ImConnectionController> controller = connection();
    std::function<QCoro::Task<QList<ImMessage>>()> operation
        = [client, key = m_args.conversation, limit] { return client->loadMessages(key, limit); };
    auto reading = controller->readWhenConnected<QList<ImMessage>>(std::move(operation));
    co_return co_await std::move(reading);
}

// Searches the full conversation list for the wanted key and returns the first match, or nullopt
// if there is none or the read fails.
QCoro::Task<std::optional<ImConversation>> ConversationPageState::loadConversationMetadata(
    std::shared_ptr<ImChatClient> client)
{
    const std::shared_ptr<ImConnectionController> controller = connection();
    const QString wanted = m_args.conversation.value();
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

std::optional<QString> ConversationPageState::displayTitle(const std::optional<QString> &raw) const
{
    auto title = normalizedLoadedText(raw);
    // A title that merely repeats the target id is treated as no title: for target "1001", " 1001
    // " gives nullopt and "Anna" is kept.
    if (title && *title == m_args.conversation.targetId)
        return std::nullopt;
    return title;
}

QString ConversationPageState::defaultTitle() const
{
    return isGroup() ? ConversationPageTexts::kDefaultGroupTitle : ConversationPageTexts::kDefaultC2cTitle;
}

QString ConversationPageState::connectionLabel(ImConnectionState state) const
{
    switch (state) {
    case ImConnectionState::Connected:
        // An empty label means there is no connection problem to show. Idle leaves the switch and
        // gets the label for the kind of conversation.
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
    return isGroup() ? QStringLiteral("群聊") : QStringLiteral("私聊");
}

// Only a group can yield a reason here. For a C2C conversation the guard is synchronized in the
// background and the caller gets nullopt at once.
QCoro::Task<std::optional<QString>> ConversationPageState::recheckRelationshipAfterFailure(
    ConversationPageSessionScope scope)
{
    const QPointer<ConversationPageState> self(this);
    if (!isGroup()) {
        synchronizeC2cGuardInBackground();
        co_return std::nullopt;
    }
    try {
        auto verifying = loadGroupContext(true);
        const ConversationGroupContext context = co_await std::move(verifying);
        if (self && isCurrentSessionScope(scope))
            update([&context](ConversationPageFields &f) { f.groupDetail = context.detail; });
    } catch (...) {
        // The reason comes from the access store below; a failed reload adds none.
    }
    if (!self)
        co_return std::nullopt;
    // Checked after a successful and a failed reload alike, because the reload may have failed
    // precisely since access to the group has ended.
    if (const GroupAccessEndRef end = groupAccessEnd())
        co_return end->dissolved ? ConversationPageTexts::kGroupDissolved : ConversationPageTexts::kGroupLeft;
    co_return std::nullopt;
}

// The synced flag is lowered for the whole run and raised only if the same session is still
// current. If the synchronization throws, it stays false.
QCoro::Task<void> ConversationPageState::synchronizeC2cGuard()
{
    const QPointer<ConversationPageState> self(this);
    const auto scope = currentSessionScope();
    update([](ConversationPageFields &f) { f.c2cGuardSynced = false; });
    auto synchronizing = runC2cGuardSynchronization();
    co_await std::move(synchronizing);
    if (self && scope && isCurrentSessionScope(*scope))
        update([](ConversationPageFields &f) { f.c2cGuardSynced = true; });
}

void ConversationPageState::synchronizeC2cGuardInBackground()
{
    // The empty handler swallows the failure; c2cGuardSynced, still false, is what remains of it.
    fireAndForget(synchronizeC2cGuard(), [](std::exception_ptr) {});
}
