#pragma once

#include "models/im/im_connection_state.h"
#include "models/im/im_event.h"
#include "providers/broadcast.h"
#include "stores/groups/group_access_state.h"
#include "stores/messages/c2c_guard_snapshot.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/messages/conversation_page_args.h"
#include "viewmodels/messages/conversation_page_holders.h"
#include "viewmodels/messages/conversation_page_session_scope.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class ConversationPageContext;
class ProviderContainer;
struct ConversationSendingHooks;

// The frame of the conversation screen: what the page's own controls are doing.
struct ConversationPageFrameState final {
    int inputDismissSignal = 0; // requests so far to drop the composer's focus and close its panel
    bool returning = false; // the back action runs
    bool openingPrivateSettings = false; // the C2C settings page is being opened
};

// The conversation screen's holder, for one-to-one and group conversations alike. It is composed of one holder
// per section, each with its own state: history, loading, sending, media, recall, pins, the group context,
// sender profiles, the capture context, read receipts, voice and the message menu with chat links. This holder
// owns their shared context and the frame: the lifecycle the page forwards (start() once when shown,
// setRouteCurrent() whenever the route's top-most status may have changed, setAppResumed() on foreground changes
// (losing focus is not going to the background), teardown() once), the live chat events, the reactions to shared
// state (session identity, group access, C2C guards, ended peers, the connection) and what the composer may do.
// The history holder is the screen's one timeline store, handed to every section; no section knows another:
// what one needs of another goes up through its links to this holder, which calls the next section, so the
// order of the screen's steps (a load, then the group context, capture and receipts; a text send's checks and
// lock, then a media send's; a recall, then the reply target and the pins) is kept here.
// Every asynchronous step re-checks, after each wait, that its holder still exists, that the screen is attached
// and that the session scope it started under is still current; a stale result is dropped without a message.
class ConversationPageState final : public ScreenStateHolder<ConversationPageFrameState> {
    Q_OBJECT

public:
    // The container must outlive the state; clock drives the timers (the system clock when null).
    ConversationPageState(
        ProviderContainer &container, ConversationPageArgs args, Clock *clock = nullptr, QObject *parent = nullptr);
    ~ConversationPageState() override;

    [[nodiscard]] ConversationPageContext &context() const { return *m_context; }
    [[nodiscard]] const ConversationPageArgs &args() const;
    [[nodiscard]] const ImConversationKey &conversation() const;
    [[nodiscard]] bool isGroup() const;

    // The sections.
    [[nodiscard]] ConversationHistoryHolder &history() const { return *m_holders.history; }
    [[nodiscard]] ConversationLoadHolder &load() const { return *m_holders.load; }
    [[nodiscard]] ConversationSendingHolder &sending() const { return *m_holders.sending; }
    [[nodiscard]] ConversationMediaHolder &media() const { return *m_holders.media; }
    [[nodiscard]] ConversationRecallHolder &recall() const { return *m_holders.recall; }
    [[nodiscard]] ConversationPinsHolder &pins() const { return *m_holders.pins; }
    [[nodiscard]] ConversationGroupContextHolder &group() const { return *m_holders.group; }
    [[nodiscard]] ConversationSenderProfilesHolder &profiles() const { return *m_holders.profiles; }
    [[nodiscard]] ConversationCaptureHolder &capture() const { return *m_holders.capture; }
    [[nodiscard]] ConversationReceiptsHolder &receipts() const { return *m_holders.receipts; }
    [[nodiscard]] ConversationVoiceHolder &voice() const { return *m_holders.voice; }
    [[nodiscard]] ConversationMessageActionsHolder &actions() const { return *m_holders.actions; }

    // One update of the frame's state.
    void update(const std::function<void(ConversationPageFrameState &)> &change);

    // Lifecycle.
    void start();
    void setRouteCurrent(bool current);
    void setAppResumed(bool resumed);
    void teardown();

    // The dialogs and the save the screen shows for sending and received files; tests hand in their own.
    void setSendingHooks(ConversationSendingHooks hooks);
    // Why the composer is replaced: the offline read-only notice, an ended C2C chat or a group reason; none lets
    // the user type.
    [[nodiscard]] std::optional<QString> inputNoticeText() const;
    [[nodiscard]] bool composerEnabled() const;
    [[nodiscard]] bool showsHistoryHeader() const;
    // Asks the composer to drop focus and close its panel.
    void dismissConversationInput();

    // Live events and shared state.
    void onEvent(const ImEvent &event);
    // Shows at once a share link that the share picker sent into this conversation.
    void showSharedMessage(const ImMessage &message);
    // Discards the local send history: sends still running drop their results.
    void clearLocalSendHistory();
    // Registers the reactions to the session identity, group access, C2C guards, ended peers and the connection;
    // they end with the state.
    void listenToSharedState();
    void handleConnectionStateChanged(std::optional<ImConnectionState> previous, ImConnectionState next);
    void handleTerminatedPeersChanged(const std::optional<QSet<QString>> &previous, const QSet<QString> &next);
    void handleGuardSnapshotChanged(const std::optional<C2cGuardSnapshot> &previous, const C2cGuardSnapshot &next);
    void handleGuardSyncReadyChanged(bool next);
    void handleGroupAccessChanged(const std::optional<GroupAccessState> &previous, const GroupAccessState &next);
    void handleSessionIdentityChanged(const SessionIdentity &next);

Q_SIGNALS:
    // Redraw: any section's state, the frame's state or the voice player changed.
    void changed();
    // The timeline should go to its end: jump at once when opening, else animate.
    void scrollToBottomRequested(bool onOpen);
    void toastRequested(const QString &text);
    // Bring a loaded message into view.
    void scrollToMessageRequested(const QString &identity);
    // Group context: the page shows these and reports back when they closed.
    void accessEndedNoticeRequested(const QString &text);
    void groupReadMembersRequested(const ImMessage &message);
    // Glide the timeline to this share of its scroll range (0 the start, 1 the end).
    void scrollToFractionRequested(double fraction);
    // The composer should drop focus and close its panel (the count of requests so far).
    void inputDismissRequested(int requests);
    // A floating message menu should close.
    void messageMenuDismissRequested();

protected:
    void showActionError(const QString &message) override;

private:
    void makeHolders();
    // Hands each section its links: what one section asks for is done here, by the next section, in order.
    void linkSections();
    void linkTimeline();
    void linkLoading();
    void linkSending();
    void linkGroup();
    void linkMessageActions();
    // A message that arrived: held as the echo of a running send, or shown, then its sender's profile and the read
    // report follow, then the timeline goes to its end when it stood there.
    void receive(const ImMessage &message);
    void loadFinished();
    void relaySignals();
    void subscribeToInAppShares();
    void endConversation(const QString &reason);

    std::unique_ptr<ConversationPageContext> m_context;
    ConversationPageHolders m_holders;
    // Owned; destroyed in the order of the holder list, after the frame's subscriptions.
    std::vector<std::unique_ptr<StateHolderBase>> m_owned;
    BroadcastConnection m_eventSubscription;
    BroadcastConnection m_inAppShareSubscription;
    bool m_routeWasCurrent = false;
    bool m_started = false;
};
