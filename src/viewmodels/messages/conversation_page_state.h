#pragma once

#include "models/chat/group_message_role.h"
#include "models/im/im_connection_state.h"
#include "models/im/im_conversation.h"
#include "models/im/im_event.h"
#include "models/im/im_history_page.h"
#include "platform/session/session_identity.h"
#include "viewmodels/messages/conversation_page_args.h"
#include "viewmodels/messages/conversation_page_fields.h"
#include "viewmodels/messages/conversation_page_pin_presenters.h"
#include "viewmodels/messages/conversation_page_session_scope.h"
#include "viewmodels/messages/conversation_route_actions.h"
#include "providers/broadcast.h"
#include "services/chat/chat_link_open_result.h"
#include "services/im/im_message_sound_audio_lease.h"
#include "services/im/im_voice_playback_state.h"
#include "stores/groups/group_access_state.h"
#include "utils/chat_message_links.h"
#include "viewmodels/messages/group_read_members_controller.h"

#include "stores/messages/c2c_guard_snapshot.h"
#include "utils/instant.h"

#include <qcoro/qcorotask.h>

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ActionGuard;
class C2cReadReporter;
class ConversationMessageActionOverlayController;
class ImMessageSoundAudioGuard;
class ImVoicePlaybackController;
struct ConversationMessageAction;
struct ImMessageReportSnapshot;
class C2cReadState;
class Clock;
class ClockTimer;
class ConversationMentionController;
struct ConversationSendingHooks;
class GroupCaptureCoordinator;
class GroupReadState;
class GroupMessageContextRepository;
class ImChatClient;
class ImConnectionController;
class ImMediaDraft;
class ProviderContainer;

// The group record a load verified; none on one-to-one pages and for a freshly created group.
struct ConversationGroupContext final {
    std::optional<ChatGroupDetail> detail;
};

// Where the timeline's scroll position stands, in logical pixels.
struct ConversationScrollMetrics final {
    double offset = 0;
    double maxExtent = 0;
    double extentBefore = 0; // above the viewport
};

// The one state object of the conversation screen, for one-to-one and group conversations alike. It owns what the
// screen shows (fields()) and all the work the screen starts: loading under the session scope, live chat
// events, recovery, merging, older history and read reporting. The page widget draws fields() on changed() and
// forwards its lifecycle: start() once when shown, setRouteCurrent() whenever the route's top-most status may have
// changed, setAppResumed() on foreground changes (losing focus is not going to the background), teardown() once.
// Every asynchronous step re-checks, after each wait, that the state still exists, that it is attached and that
// the session scope it started under is still current; a stale result is dropped without a message.
class ConversationPageState final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kHistoryPageSize = 30;
    static constexpr qint64 kCaptureReloadSize = 100;
    static constexpr double kOlderHistoryThreshold = 80;
    static constexpr double kNearBottomDistance = 48;
    static constexpr std::chrono::milliseconds kCacheReadBound { 2000 };

    // The container must outlive the state; clock drives the read reporters (the system clock when null).
    ConversationPageState(
        ProviderContainer &container, ConversationPageArgs args, Clock *clock = nullptr, QObject *parent = nullptr);
    ~ConversationPageState() override;

    [[nodiscard]] const ConversationPageArgs &args() const { return m_args; }
    [[nodiscard]] const ImConversationKey &conversation() const { return m_args.conversation; }
    [[nodiscard]] bool isGroup() const { return m_args.isGroup(); }
    [[nodiscard]] const ConversationPageFields &fields() const { return m_fields; }
    [[nodiscard]] C2cReadState &peerReadState() const { return *m_peerReadState; }
    [[nodiscard]] C2cReadReporter &readReporter() const { return *m_readReporter; }
    [[nodiscard]] C2cReadReporter &groupReadReporter() const { return *m_groupReadReporter; }
    [[nodiscard]] bool isAttached() const { return m_attached; }
    [[nodiscard]] const SessionIdentity &pageIdentity() const { return m_pageIdentity; }

    // One state update: changes the fields and redraws once.
    void update(const std::function<void(ConversationPageFields &)> &change);

    // Lifecycle.
    void start();
    void setRouteCurrent(bool current);
    void setAppResumed(bool resumed);
    void teardown();

    // Scrolling and input.
    void setScrollMetrics(std::optional<ConversationScrollMetrics> metrics);
    void handleMessageScroll(bool towardsStart);
    [[nodiscard]] bool nearMessageBottom() const;
    void handleInputChanged(const QString &text);
    void scrollToBottom(bool onOpen = false);
    // The window's metrics changed: scrolling to the bottom jumps rather than animates for a while.
    void didChangeMetrics();
    [[nodiscard]] qint64 layoutClockMs() const;

    // Session scope.
    [[nodiscard]] std::optional<ConversationPageSessionScope> currentSessionScope() const;
    [[nodiscard]] std::optional<qint64> currentSessionGeneration() const;
    [[nodiscard]] bool isCurrentSessionScope(const ConversationPageSessionScope &scope) const;
    void requireCurrentSessionGeneration(qint64 generation) const;
    void requireCurrentSessionScope(const ConversationPageSessionScope &scope, bool requireActiveC2c = true) const;
    void requireActiveC2c() const;
    [[nodiscard]] GroupAccessEndRef groupAccessEnd() const;
    [[nodiscard]] bool usesReadCache() const;

    // Loading.
    QCoro::Task<void> connectAndLoad();
    QCoro::Task<void> refreshReadCache();
    QCoro::Task<std::optional<ImConversation>> loadConversationMetadata(std::shared_ptr<ImChatClient> client);
    [[nodiscard]] std::optional<QString> displayTitle(const std::optional<QString> &raw) const;
    [[nodiscard]] QString defaultTitle() const;
    [[nodiscard]] QString connectionLabel(ImConnectionState state) const;
    [[nodiscard]] bool isC2cTerminated() const;
    [[nodiscard]] bool isC2cBlocked() const;
    QCoro::Task<ConversationGroupContext> loadGroupContext(bool forceVerify = false);
    QCoro::Task<std::optional<QString>> recheckRelationshipAfterFailure(ConversationPageSessionScope scope);
    QCoro::Task<void> synchronizeC2cGuard();
    void synchronizeC2cGuardInBackground();

    // Merging and older history. mergeMessages() must run inside update(); the caller stores its answer in
    // fields().messages.
    [[nodiscard]] QList<ImMessage> mergeMessages(const QList<ImMessage> &incoming);
    void reconcileMediaEcho(const ImMessage &message);
    QCoro::Task<void> releaseMedia(std::shared_ptr<ImMediaDraft> draft);
    QCoro::Task<void> loadOlderMessages();
    QCoro::Task<void> rehydrateCaptureMessages();
    void releaseIdleMediaSources();

    // Live events and recovery.
    void onEvent(const ImEvent &event);
    QCoro::Task<void> refreshAfterRecovery();
    void reloadAfterGuardReopened();
    void clearLocalSendHistory();
    void refreshFriendRemarks();
    // Shows the message as recalled and remembers its id (the newest 128 ids).
    void confirmMessageRecalled(const QString &messageId);

    // Read reporting.
    QCoro::Task<void> markConversationRead();
    QCoro::Task<bool> sendConversationRead();
    QCoro::Task<bool> syncGroupReadReceipts();
    [[nodiscard]] bool canReportC2cRead() const;
    [[nodiscard]] bool canReportGroupRead() const;

    // Group context, read members, sender profiles and the capture surface.
    [[nodiscard]] GroupReadState &groupReadState() const { return *m_groupReadState; }
    [[nodiscard]] std::optional<GroupMessageRole> viewerGroupRole() const;
    [[nodiscard]] bool viewerCanManageMessagePins() const;
    [[nodiscard]] bool hasFreshCreatedGroupReceipt(qint64 chatGroupId) const;
    [[nodiscard]] bool isVerifiedGroupDetail(const ChatGroupDetail &detail, qint64 chatGroupId) const;
    // Sender profiles and pins of loaded messages, together.
    QCoro::Task<void> loadGroupMessageContext(QList<ImMessage> messages, qint64 generation);
    // Redraws once the viewer's mute in the detail has ended (plus 100 ms), so the composer opens again.
    void scheduleMuteExpiry(const std::optional<ChatGroupDetail> &detail);
    [[nodiscard]] bool muteExpiryArmed() const;
    // The header's "群聊设置" action, and the group context reloaded after it.
    QCoro::Task<void> openGroupSettings();
    QCoro::Task<void> refreshGroupContextAfterSettings();
    void accessEndedNoticeClosed();
    // Names, avatars and roles of group senders, 50 ids a request, into fields().groupProfiles.
    QCoro::Task<void> resolveGroupProfiles(
        QList<ImMessage> messages, std::optional<qint64> expectedSessionGeneration = std::nullopt, bool force = false);
    // Asks the page to open the read-members dialog of one of the user's group messages (one at a time); the page
    // takes the dialog's sources from readMembersSources() and calls readMembersClosed() when it has closed.
    void showGroupReadMembers(const ImMessage &message);
    [[nodiscard]] GroupReadMembersController::Sources readMembersSources(const ImMessage &message);
    void readMembersClosed();
    // The public profile of a message's sender, one opening at a time and only while the route is current.
    QCoro::Task<void> openMessageProfile(ImMessage message);
    // Registers this visible group page with the capture coordinator; see the coordinator for what it watches.
    QCoro::Task<void> prepareCaptureContext(bool refresh = false);
    void captureSurfaceVisibilityChanged();
    [[nodiscard]] bool captureSurfaceVisible() const;
    [[nodiscard]] bool captureRetryArmed() const;
    // Where the page's navigation goes (the page hands in its router's); nothing is opened until set.
    void setRouteActions(ConversationRouteActions actions);
    // Recall and group message pins.
    static constexpr int kRecallReconcileAttempts = 3;
    static constexpr qint64 kRecallReconcileLoadLimit = 100;
    static constexpr qsizetype kPinPreviewMaxUnits = 120;
    // Recalls an own message for everybody, or says why not; an unknown outcome is read back, never resent.
    QCoro::Task<void> revokeMessage(ImMessage message);
    // Reads the conversation back up to three times; true once the recall is known to have taken effect.
    QCoro::Task<bool> reconcileUnknownRecall(QString messageId, ConversationPageSessionScope scope);
    [[nodiscard]] bool canPinMessage(const ImMessage &message) const;
    [[nodiscard]] bool isCurrentPinnedMessage(const ImMessage &message) const;
    // The pin state now shown, or none; an answer older than the shown version never replaces it.
    QCoro::Task<std::optional<GroupMessagePinState>> refreshGroupMessagePin(
        std::optional<qint64> expectedSessionGeneration = std::nullopt);
    QCoro::Task<void> toggleMessagePin(ImMessage message);
    QCoro::Task<void> unpinAll(GroupMessagePinState confirmed);
    QCoro::Task<void> unpinPinnedEntry(GroupPinnedMessage pin);
    [[nodiscard]] GroupMessagePinState withoutRecalledPin(const GroupMessagePinState &state) const;
    [[nodiscard]] int pinIndexAfterReplacement(const GroupMessagePinState &next) const;
    [[nodiscard]] static std::optional<QString> pinPreview(const ImMessage &message);
    [[nodiscard]] static GroupMessagePinState pinMutationDisplayState(const GroupMessagePinState &answer,
        bool wasPinned, const ImMessage &message, const GroupMessagePinState &before);
    [[nodiscard]] static GroupMessagePinState mergePinPreviews(
        const GroupMessagePinState &fresh, const GroupMessagePinState &previous);
    [[nodiscard]] std::optional<GroupPinnedMessage> displayedPinnedMessage() const;
    // Where the displayed pin stands among the pins, found by its id; 0 when it is not found.
    [[nodiscard]] int displayedPinPosition() const;
    void cyclePinnedMessage();
    QCoro::Task<void> locatePinnedMessage(GroupPinnedMessage pin);
    bool scrollToLoadedMessage(const QString &messageId);
    // How the page shows the pin list and asks before unpinning all; set once by the page.
    void setPinPresenters(GroupPinnedListPresenter listPresenter, GroupUnpinAllConfirmation confirmation);
    QCoro::Task<void> openPinnedMessageList();
    QCoro::Task<void> confirmAndUnpinAll();

    // Page frame: input restrictions, the page's reactions to shared state and the frame's small actions.
    [[nodiscard]] std::optional<QString> groupInputDisabledReason() const;
    [[nodiscard]] static std::optional<QString> groupInputDisabledReasonFor(const ChatGroupDetail &detail, Instant now);
    // Local time as year-month-day hour:minute, the year unpadded.
    [[nodiscard]] static QString formatMuteUntil(Instant time);
    // Why the composer is replaced: the offline read-only notice, an ended C2C chat or a group reason; none lets
    // the user type.
    [[nodiscard]] std::optional<QString> inputNoticeText() const;
    [[nodiscard]] bool composerEnabled() const;
    // The signed-in user id as a number; none when absent or not a number.
    [[nodiscard]] std::optional<qint64> currentUserId() const;
    [[nodiscard]] bool showsHistoryHeader() const;
    [[nodiscard]] Instant now() const;
    // Registers the reactions to the session identity, group access, C2C guards, ended peers and the connection;
    // they end with the state.
    void listenToSharedState();
    void handleConnectionStateChanged(std::optional<ImConnectionState> previous, ImConnectionState next);
    void handleTerminatedPeersChanged(const std::optional<QSet<QString>> &previous, const QSet<QString> &next);
    void handleGuardSnapshotChanged(
        const std::optional<C2cGuardSnapshot> &previous, const C2cGuardSnapshot &next);
    void handleGuardSyncReadyChanged(bool next);
    void handleGroupAccessChanged(const std::optional<GroupAccessState> &previous, const GroupAccessState &next);
    void handleSessionIdentityChanged(const SessionIdentity &next);
    // Asks the composer to drop focus and close its panel.
    void dismissConversationInput();

    // Sending.
    // The composer's text model, read and cleared by send(); not owned.
    void setInputController(ConversationMentionController *controller);
    // The dialogs and the save the screen shows for sending and received files; tests hand in their own.
    void setSendingHooks(ConversationSendingHooks hooks);
    // Sends the input, or sends the failed local copy `retry` again under its id. Never throws for a failed send:
    // the local copy and a toast report it.
    QCoro::Task<void> send(std::optional<ImMessage> retry = std::nullopt);
    // Shows the draft's local copy at once and sends it; false when the draft was refused.
    bool submitMedia(const ImMediaDraft &draft);
    QCoro::Task<void> runMediaSend(QString localId, std::shared_ptr<ImMediaDraft> draft);
    // Removes a failed or unknown media copy with its draft and frees the draft's source.
    void removeMediaDraft(const QString &localId);
    void startSendWait();
    void finishSendWait();
    QCoro::Task<bool> ensureC2cSendAuthorization();
    QCoro::Task<std::optional<QString>> refreshGroupSendAuthorization();
    QCoro::Task<void> showSendFailureAfterRecheck(ConversationPageSessionScope scope, std::exception_ptr error);
    // The failure dialog's body for a failed local copy.
    [[nodiscard]] QString messageFailureText(const QString &localId) const;
    QCoro::Task<void> showMessageFailure(ImMessage message);
    QCoro::Task<void> showFileDetails(ImMessage message);
    QCoro::Task<void> saveAttachment(ImMessage message, bool isImage);
    QCoro::Task<void> saveReceivedFile(ImMessage message);
    QCoro::Task<void> openReceivedFile(ImMessage message);
    // In-app sharing.
    // Shows at once a share link that the share picker sent into this conversation.
    void showSharedMessage(const ImMessage &message);
    // Voice playback, recording and scrolling to the end.
    // Made on the first voice toggle unless set before; tests hand in one over a scripted player.
    void setVoicePlayback(std::unique_ptr<ImVoicePlaybackController> playback);
    [[nodiscard]] ImVoicePlaybackState voicePlaybackState() const;
    // The shared guard unless set before start(); not owned.
    void setAudioGuard(ImMessageSoundAudioGuard &guard);
    // Plays, pauses or resumes the voice message under an audio lease; the latest toggle or stop wins.
    QCoro::Task<void> toggleVoicePlayback(ImMessage message);
    // Stops the player and releases every playback lease, also when stopping fails.
    QCoro::Task<void> stopVoicePlayback();
    void releaseVoicePlaybackAudio(ImMessageSoundAudioLease lease);
    void claimVoicePlaybackAudio(ImMessageSoundAudioLease lease);
    [[nodiscard]] static QString voicePlaybackFailureSummary(const std::exception_ptr &error);
    // The composer is about to record: takes the recording lease and stops playback.
    QCoro::Task<void> prepareVoiceRecording();
    void handleVoiceRecordingChanged(bool recording);
    void releaseVoiceRecordingAudio();
    // Whether a scroll to the end may glide: only once the window's metrics have been still for 250 ms.
    [[nodiscard]] bool bottomScrollAnimates() const;

    // Message actions.
    [[nodiscard]] ConversationMessageActionOverlayController &actionOverlay() const;
    // Opens the menu of what the message offers at the global position, the link's entries first; closes any
    // shown menu when it offers nothing.
    void showMessageActions(
        const ImMessage &message, QPoint globalPosition, const std::optional<ChatMessageLink> &link = std::nullopt);
    [[nodiscard]] QList<ConversationMessageAction> messageActions(
        const ImMessage &message, const std::optional<ChatMessageLink> &link = std::nullopt);
    void dismissMessageActions();
    [[nodiscard]] bool canDeleteMessage(const ImMessage &message) const;
    [[nodiscard]] bool canReportMessage(const ImMessage &message) const;
    void copyMessage(const ImMessage &message);
    void replyToMessage(const ImMessage &message);
    // Deletes this device's copy through the chat client and hides it on this page.
    QCoro::Task<void> deleteMessage(ImMessage message);
    void hideMessageForCurrentPage(const ImMessage &message);
    void removeLocalRecord(const ImMessage &message);
    QCoro::Task<void> reportMessage(ImMessage message);
    void locateReply(const ImReplyReference &reply);
    // Opens the report screen for a chat message and answers whether a report was filed; set by the page.
    using MessageReportOpener = std::function<QCoro::Task<bool>(ImMessageReportSnapshot snapshot, QString title)>;
    void setMessageReportOpener(MessageReportOpener opener);

    // Chat links.
    [[nodiscard]] QList<ConversationMessageAction> linkActions(
        const std::optional<ChatMessageLink> &link, const ImMessage &message);
    QCoro::Task<void> copyChatLink(ChatMessageLink link);
    QCoro::Task<void> openChatLink(ChatMessageLink link, ImMessage message);
    // The outside-site warning: answers the continue action's result, or Ignored. Set by the page; without one an
    // outside link is not opened.
    using ExternalLinkConfirmation = std::function<QCoro::Task<ChatLinkOpenResult>(
        QUrl uri, std::function<bool()> stillActive, std::function<QCoro::Task<ChatLinkOpenResult>()> onContinue)>;
    // Pushes an app path and completes once that screen was closed. Set by the page.
    using LinkRoutePusher = std::function<QCoro::Task<void>(QString location)>;
    void setLinkHosts(ExternalLinkConfirmation confirmation, LinkRoutePusher pusher);

Q_SIGNALS:
    // Redraw.
    void changed();
    // The timeline should go to its end: jump at once when opening, else animate.
    void scrollToBottomRequested(bool onOpen);
    void toastRequested(const QString &text);
    // Recall and group message pins: bring a loaded message into view.
    void scrollToMessageRequested(const QString &identity);

    // Group context: the page shows these and reports back when they closed.
    void accessEndedNoticeRequested(const QString &text);
    void groupReadMembersRequested(const ImMessage &message);
    // Message actions: glide the timeline to this share of its scroll range (0 the start, 1 the end).
    void scrollToFractionRequested(double fraction);

    // Page frame.
    // The composer should drop focus and close its panel (the count of requests so far).
    void inputDismissRequested(int requests);
    // A floating message menu should close.
    void messageMenuDismissRequested();

private:
    [[nodiscard]] std::shared_ptr<ImChatClient> chatClient() const;
    [[nodiscard]] std::shared_ptr<ImConnectionController> connection() const;
    [[nodiscard]] bool guardSyncReady() const;
    [[nodiscard]] bool conversationClosed() const;
    [[nodiscard]] QCoro::Task<QList<ImMessage>> readLatestMessages(qint64 limit);
    // The newest page of the service: with its cursor while the read cache pages older history, else the
    // newest messages alone.
    [[nodiscard]] QCoro::Task<ImHistoryPage> readLatestPage(bool paged);
    // Shows what the read cache holds before the service answers; reads are bounded by kCacheReadBound.
    QCoro::Task<void> showCachedMessages(qint64 generation, ConversationGroupContext context);
    // Whether the cache holds anything older than the first shown message; false when the load must stop.
    QCoro::Task<bool> probeOlderCachedHistory(qint64 generation, qint64 epoch);
    QCoro::Task<void> runC2cGuardSynchronization();
    void subscribeToReadCache();
    void finishLoad();
    QCoro::Task<void> recoverFromLoadFailure(std::exception_ptr failure, qint64 generation);

    ProviderContainer &m_container;
    const ConversationPageArgs m_args;
    Clock &m_clock;
    ConversationPageFields m_fields;
    SessionIdentity m_pageIdentity;
    std::unique_ptr<C2cReadState> m_peerReadState;
    std::unique_ptr<C2cReadReporter> m_readReporter;
    std::unique_ptr<C2cReadReporter> m_groupReadReporter;
    BroadcastConnection m_eventSubscription;
    QMetaObject::Connection m_readCacheSubscription;
    std::optional<ConversationScrollMetrics> m_scrollMetrics;
    QElapsedTimer m_layoutClock;
    std::optional<bool> m_appResumed; // none until the first lifecycle change
    bool m_routeCurrent = false;
    bool m_attached = false;
    bool m_started = false;

    // Group context, read members, sender profiles and the capture surface.
    [[nodiscard]] ConversationRouteActions routeActions() const;
    [[nodiscard]] bool groupReadMembersValid(const QString &messageId, const ConversationPageSessionScope &scope) const;
    QCoro::Task<void> refreshGroupReadCounts(QString messageId, ConversationPageSessionScope scope);
    QCoro::Task<void> resolveGroupProfileBatch(QStringList batch, qint64 generation, bool force);
    void recordProfileLookupFailure(const QString &imUserId);
    void armCaptureRetry();
    void finishGroupLoad(const ConversationGroupContext &context, const QList<ImMessage> &loaded, qint64 generation);
    void stopGroupTimers();
    void endGroupWork();
    std::unique_ptr<GroupReadState> m_groupReadState;
    std::unique_ptr<ClockTimer> m_muteExpiryTimer;
    std::unique_ptr<ClockTimer> m_captureRetryTimer;
    std::shared_ptr<GroupCaptureCoordinator> m_captureCoordinator;
    ConversationRouteActions m_routeActions;
    std::optional<ConversationPageSessionScope> m_readMembersScope;
    // Recall and group message pins.
    [[nodiscard]] std::shared_ptr<GroupMessageContextRepository> pinRepository() const;
    // Inside an update: drops the recalled message's pin; true when one was dropped.
    bool dropRecalledPin(ConversationPageFields &fields, const QString &messageId) const;
    QCoro::Task<void> reportPinFailure(std::exception_ptr failure, ConversationPageSessionScope scope, QString general);
    QCoro::Task<std::optional<GroupPinnedListChoice>> openPinnedMessageListOnce();
    QCoro::Task<void> confirmAndUnpinAllOnce();
    GroupPinnedListPresenter m_pinnedListPresenter;
    GroupUnpinAllConfirmation m_unpinAllConfirmation;

    // Page frame.
    void endConversation(const QString &reason);

    // Sending.
    void updateLocalText(const ImMessage &localCopy, ImMessageDeliveryState state,
        const ConversationPageSessionScope &scope);
    void finishTextSend(const ConversationPageSessionScope &scope, qint64 epoch);
    QCoro::Task<void> finishMediaSend(
        ConversationPageSessionScope scope, qint64 epoch, std::shared_ptr<ImMediaDraft> draft);
    void appendC2cSendDeniedNotice();
    [[nodiscard]] bool pageCacheInUse() const;
    QCoro::Task<void> showFileDetailsOnce(ImMessage message);
    QPointer<ConversationMentionController> m_inputController;
    std::shared_ptr<ConversationSendingHooks> m_sendingHooks;
    std::unique_ptr<ClockTimer> m_sendWaitTimer;
    // In-app sharing.
    void subscribeToInAppShares();
    BroadcastConnection m_inAppShareSubscription;
    // Voice playback, recording and message actions.
    [[nodiscard]] ImVoicePlaybackController &ensureVoicePlayback();
    void handleVoicePlaybackAudioState();
    void disposeVoice();
    [[nodiscard]] bool linkStillActive(const SessionIdentity &identity) const;
    [[nodiscard]] QCoro::Task<void> runChatLinkOpening(ChatMessageLink link, ImMessage message);
    [[nodiscard]] QCoro::Task<void> releaseRemovedDraft(std::shared_ptr<ImMediaDraft> draft);
    QPointer<ImVoicePlaybackController> m_voicePlayback; // a child of the state
    ImMessageSoundAudioGuard *m_audioGuard = nullptr;
    QList<ImMessageSoundAudioLease> m_voicePlaybackLeases;
    std::optional<ImMessageSoundAudioLease> m_claimedPlaybackLease;
    std::optional<ImMessageSoundAudioLease> m_recordingLease;
    ConversationMessageActionOverlayController *m_actionOverlay = nullptr;
    MessageReportOpener m_messageReportOpener;
    ExternalLinkConfirmation m_externalLinkConfirmation;
    LinkRoutePusher m_linkRoutePusher;
    std::shared_ptr<ActionGuard> m_copyLinkGuard;
    std::shared_ptr<ActionGuard> m_openLinkGuard;
};
