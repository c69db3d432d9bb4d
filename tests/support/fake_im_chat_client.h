/*
 * Declares a chat client whose behaviour a test controls through public fields. A test assigns the
 * `on…` handlers, passes the object as an ImChatClient, then inspects `calls` and the recorded
 * state. Incoming traffic is simulated separately: emitEvent() and emitState() push into the two
 * broadcasts that events() and connectionStates() hand out. Handlers must be assigned before the
 * call they are meant to answer, as each operation checks its handler when it starts.
 */
#pragma once

#include "services/im/im_chat_client.h"

#include <QObject>
#include <QStringList>

#include <functional>

// A forward declaration is enough here because the draft is only passed by reference or pointer.
class ImMediaDraft;

namespace testsupport {

// A scriptable chat client. Every call is recorded by name in `calls`. An operation runs its handler
// (`onLoadMessages` …) when one is set, and otherwise answers at once with an empty value. The lifecycle
// defaults behave like a healthy service: initialize, reauthenticate and resetAndLogin emit connecting
// then connected and count as logged in; logout emits disconnected; getLoginStatus reports that state.
// A handler may co_await anything (a Completer, a timer) to hold the answer back.
class FakeImChatClient final : public QObject, public ImChatClient {
    Q_OBJECT

public:
    // Names the result type first, then the arguments: Handler<QList<ImMessage>,
    // ImConversationKey, qint64> is a function taking a key and a number and returning
    // QCoro::Task<QList<ImMessage>>.
    template<typename R, typename... A> using Handler = std::function<QCoro::Task<R>(A...)>;

    explicit FakeImChatClient(QObject *parent = nullptr);
    ~FakeImChatClient() override;

    // Hands out a reference to a member, so it is valid only while the fake lives.
    Broadcast<ImEvent> &events() override { return m_events; }
    Broadcast<ImConnectionState> &connectionStates() override { return m_states; }
    void emitEvent(const ImEvent &event) { m_events.emit(event); }
    // Only broadcasts. `loginStatus` is untouched, so emitting Disconnected by hand leaves
    // getLoginStatus() answering as before.
    void emitState(ImConnectionState state) { m_states.emit(state); }

    // How many times `operation` was called.
    [[nodiscard]] int callCount(const QString &operation) const { return static_cast<int>(calls.count(operation)); }

    void attachReadCache(std::shared_ptr<ChatReadCache> cache) override;

    // The three session calls differ only in the recorded name and the handler consulted; by
    // default they act alike.
    QCoro::Task<void> initialize(ImSession session) override;
    QCoro::Task<void> reauthenticate(ImSession session) override;
    QCoro::Task<void> resetAndLogin(ImSession session) override;
    QCoro::Task<ImSdkLoginStatus> getLoginStatus() override;
    QCoro::Task<void> logout() override;
    // Has no handler, so its effect cannot be scripted.
    QCoro::Task<void> dispose() override;

    QCoro::Task<QList<ImConversation>> loadConversations() override;
    QCoro::Task<void> removeConversationFromList(ImConversationKey key) override;
    QCoro::Task<ImLocalC2cCleanupResult> cleanLocalC2cBefore(
        ImConversationKey key, Instant cutoff, std::optional<QString> cursor) override;
    QCoro::Task<void> setC2cNotificationsEnabled(bool enabled, QString peerImUserId) override;
    QCoro::Task<QHash<QString, bool>> loadConversationPinStates() override;
    QCoro::Task<void> setConversationPinned(ImConversationKey key, bool pinned) override;
    QCoro::Task<void> updateSelfProfile(QString avatarUrl, QString nickname) override;

    QCoro::Task<QList<ImMessage>> loadMessages(ImConversationKey key, qint64 limit) override;
    QCoro::Task<ImHistoryPage> loadHistoryPage(
        ImConversationKey key, std::optional<QString> beforeMessageId, qint64 limit) override;
    QCoro::Task<QList<ImMessage>> loadGroupMessagesBySequence(ImConversationKey key, QList<qint64> sequences) override;

    QCoro::Task<ImMessage> sendTrackedText(
        ImConversationKey key, QString text, ImMediaSendUpdateCallback onUpdate, ImSendOptions options) override;
    QCoro::Task<ImMessage> sendMedia(
        ImConversationKey key, const ImMediaDraft &draft, ImMediaSendUpdateCallback onUpdate) override;
    void setGroupReadReceiptsEnabled(QString providerGroupId, bool enabled) override;

    QCoro::Task<void> revokeMessage(ImMessage message) override;
    QCoro::Task<void> deleteMessageLocally(ImMessage message) override;
    QCoro::Task<void> markConversationRead(ImConversationKey key) override;
    QCoro::Task<QList<ImGroupReadReceipt>> loadGroupReadReceipts(QStringList messageIds) override;
    QCoro::Task<void> reportGroupReadReceipts(QStringList messageIds) override;
    QCoro::Task<ImGroupReadMemberPage> loadGroupReadMembers(ImMessage message, QString cursor, bool read) override;
    QCoro::Task<ImCreatedGroup> createGroup(ImGroupCreationRequest request) override;

    QCoro::Task<ImFileContent> resolveFileOpenSource(ImMessage message) override;
    QCoro::Task<ImVoiceContent> resolveVoicePlaybackSource(ImMessage message) override;

    std::unique_ptr<ImPresenceTransport> openPresenceTransport() override;

    // Operation names in call order, without arguments. Tests that care about arguments capture
    // them in a handler.
    QStringList calls;
    std::shared_ptr<ChatReadCache> readCache;
    // Written by the default login and logout paths and by dispose(). It is public, so a test can
    // start from LoggedIn without logging in first.
    ImSdkLoginStatus loginStatus = ImSdkLoginStatus::LoggedOut;
    std::optional<ImSession> lastSession; // of the last lifecycle login call
    bool disposed = false;
    // Latest switch value per group id, as set through setGroupReadReceiptsEnabled().
    QHash<QString, bool> groupReadReceiptSwitches;

    // Setting one of these suppresses the default Connecting and Connected emissions and the
    // status change, while `lastSession` is still recorded.
    Handler<void, ImSession> onInitialize;
    Handler<void, ImSession> onReauthenticate;
    Handler<void, ImSession> onResetAndLogin;
    Handler<ImSdkLoginStatus> onGetLoginStatus;
    // When set, logout() neither changes `loginStatus` nor emits Disconnected by itself.
    Handler<void> onLogout;

    // An empty handler selects the default answer. Arguments arrive in the same order as in the
    // matching override.
    Handler<QList<ImConversation>> onLoadConversations;
    Handler<void, ImConversationKey> onRemoveConversationFromList;
    Handler<ImLocalC2cCleanupResult, ImConversationKey, Instant, std::optional<QString>> onCleanLocalC2cBefore;
    Handler<void, bool, QString> onSetC2cNotificationsEnabled;
    Handler<QHash<QString, bool>> onLoadConversationPinStates;
    Handler<void, ImConversationKey, bool> onSetConversationPinned;
    Handler<void, QString, QString> onUpdateSelfProfile;

    Handler<QList<ImMessage>, ImConversationKey, qint64> onLoadMessages;
    Handler<ImHistoryPage, ImConversationKey, std::optional<QString>, qint64> onLoadHistoryPage;
    Handler<QList<ImMessage>, ImConversationKey, QList<qint64>> onLoadGroupMessagesBySequence;

    // Receives the caller's update callback, which is the only route by which updates reach the
    // caller.
    Handler<ImMessage, ImConversationKey, QString, ImMediaSendUpdateCallback, ImSendOptions> onSendTrackedText;
    // Gets the draft by pointer to the caller's object, not a copy; a handler that needs it later
    // should copy what it reads before suspending.
    Handler<ImMessage, ImConversationKey, const ImMediaDraft *, ImMediaSendUpdateCallback> onSendMedia;

    Handler<void, ImMessage> onRevokeMessage;
    Handler<void, ImMessage> onDeleteMessageLocally;
    Handler<void, ImConversationKey> onMarkConversationRead;
    Handler<QList<ImGroupReadReceipt>, QStringList> onLoadGroupReadReceipts;
    Handler<void, QStringList> onReportGroupReadReceipts;
    Handler<ImGroupReadMemberPage, ImMessage, QString, bool> onLoadGroupReadMembers;
    Handler<ImCreatedGroup, ImGroupCreationRequest> onCreateGroup;

    Handler<ImFileContent, ImMessage> onResolveFileOpenSource;
    Handler<ImVoiceContent, ImMessage> onResolveVoicePlaybackSource;

    // Returns the transport directly instead of through a task, so it cannot hold the answer back;
    // ownership passes to the caller.
    std::function<std::unique_ptr<ImPresenceTransport>()> onOpenPresenceTransport;

private:
    // Shared body of the three session calls; `operation` is the name recorded in `calls`.
    QCoro::Task<void> login(QString operation, Handler<void, ImSession> handler, ImSession session);

    // Separate streams: emitting an event never touches the connection states, and neither is
    // logged in `calls`.
    Broadcast<ImEvent> m_events;
    Broadcast<ImConnectionState> m_states;
};

} // namespace testsupport
