#pragma once

#include "providers/provider_subscription.h"
#include "viewmodels/messages/conversation_page_args.h"
#include "viewmodels/messages/conversation_page_session_scope.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AppRouter;
class Clock;
class ConversationComposer;
class ConversationError;
class ConversationHeader;
class ConversationHistoryHeader;
class ConversationMentionController;
class ConversationMentionPanel;
class ConversationMentionSearch;
class ConversationPageMentions;
class ConversationPagePins;
class ConversationPageState;
class GroupInputRestrictionBanner;
class GroupNoticeBanner;
class GroupPinnedMessageBanner;
class ImMediaDraft;
class MessageTimelineView;
class NuvoScreenFrame;
class NuvoSpinner;
class OfflineImageScope;
class PageNavigation;
class ProviderContainer;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
struct FriendSummary;
struct MessageTimelineInput;
struct RouteState;

// The one chat screen, for one-to-one and group conversations alike, on "/conversations/:conversation_kind/
// :conversation_id". It owns one ConversationPageState and draws the states of its section holders: the header
// with the title, the connection or presence line and the details entry; above the timeline a top slot (group
// notice, then any banner a feature adds); the timeline, or a spinner while the first load runs, or the error
// view; below it the restriction strip or offline notice, the slow-send line and the composer. It forwards its
// lifecycle to the state: start when first shown, the route's top-most status, foreground changes, teardown when
// destroyed. Floating menus go over overlayHost(); the timeline's and composer's signals are reachable through their
// getters.
class ConversationPage final : public QWidget {
    Q_OBJECT

public:
    // The navigation may be null (a page shown outside a router); clock drives the page's own timers (system when null) and
    // is the one the state was made with.
    ConversationPage(ProviderContainer &container, std::unique_ptr<ConversationPageState> state, PageNavigation *navigation,
        Clock *clock = nullptr, QWidget *parent = nullptr);
    ~ConversationPage() override;

    // The route's inputs: kind group only for "group"; chat group id only for groups and only when 1 or more.
    [[nodiscard]] static ConversationPageArgs argsFrom(const RouteState &state);
    // Registers the page for its route; the container must outlive the router.
    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] ConversationPageState &state() const { return *m_state; }
    [[nodiscard]] ProviderContainer &container() const { return m_container; }
    [[nodiscard]] PageNavigation *navigation() const;
    [[nodiscard]] ConversationHeader *header() const { return m_header; }
    [[nodiscard]] MessageTimelineView *timeline() const { return m_timeline; }
    [[nodiscard]] ConversationComposer *composer() const { return m_composer; }
    [[nodiscard]] ConversationMentionController *mentionController() const { return m_mentionController; }
    // Between the restriction area and the composer; hidden until a mention query opens.
    [[nodiscard]] ConversationMentionPanel *mentionPanel() const { return m_mentionPanel; }
    // The group member search behind the panel; it never searches on a one-to-one page.
    [[nodiscard]] ConversationMentionSearch *mentionSearch() const;
    // Banners above the timeline, top to bottom; the group notice is the first.
    [[nodiscard]] QVBoxLayout *topSlot() const { return m_topSlot; }
    // The widget floating menus and sheets anchor to.
    [[nodiscard]] QWidget *overlayHost() const { return const_cast<ConversationPage *>(this); }
    [[nodiscard]] bool isRouteCurrent() const { return m_routeCurrent; }

    // The header's title: the C2C friend remark, the group remark, the group title override, the loaded or
    // route title, else "私信" or "群聊".
    [[nodiscard]] QString headerTitle() const;
    // The C2C status line: the peer's presence while connected, else the connection label; empty for groups.
    [[nodiscard]] QString headerStatus() const;

    // Leaving and the header's entries.
    QCoro::Task<void> returnFromConversation();
    QCoro::Task<void> openPrivateSettings();
    QCoro::Task<void> openGroupSettings();
    // The first friend whose trimmed chat user id is the conversation's peer.
    [[nodiscard]] static std::optional<FriendSummary> findConversationFriend(
        const QList<FriendSummary> &friends, const QString &peerImUserId);
    // The composer's media hand-over; true when the state took the draft.
    bool submitMedia(const ImMediaDraft &draft);

    // Group message pins.
    [[nodiscard]] GroupPinnedMessageBanner *pinnedBanner() const;

Q_SIGNALS:
    // After every redraw of the page's state.
    void rendered();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void connectState();
    void listenToDisplayedValues();
    void startOnce();
    void updateRouteCurrent();
    void watchPeerPresence();
    void render();
    void renderHeader();
    void renderBanners();
    void renderBody();
    void renderComposer();
    void placeNewMessagesButton();
    void reportScroll();
    [[nodiscard]] MessageTimelineInput timelineInput() const;
    // A person as the user's remarks name them, else the fallback.
    [[nodiscard]] QString displayName(const QString &fallback, const QString &imUserId) const;
    quint64 m_namesRevision = 0; // counts the remark lookups seen
    QCoro::Task<void> navigatePrivateSettings(ConversationPageSessionScope scope);

    // Group context, read members and sender profiles.
    void connectGroupContext();
    // Mentions: the member search, the panel and the picked member.
    ConversationPageMentions *m_mentions = nullptr;

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<ConversationPageState> m_state;
    ConversationMentionController *m_mentionController = nullptr;
    ConversationHeader *m_header = nullptr;
    NuvoScreenFrame *m_frame = nullptr;
    OfflineImageScope *m_imageScope = nullptr;
    QVBoxLayout *m_topSlot = nullptr;
    GroupNoticeBanner *m_noticeBanner = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_timelineHost = nullptr;
    MessageTimelineView *m_timeline = nullptr;
    ConversationHistoryHeader *m_historyHeader = nullptr;
    QPushButton *m_newMessagesButton = nullptr;
    ConversationError *m_errorView = nullptr;
    QWidget *m_offlineNotice = nullptr;
    QLabel *m_offlineNoticeText = nullptr;
    QPushButton *m_offlineRetry = nullptr;
    GroupInputRestrictionBanner *m_restrictionBanner = nullptr;
    ConversationMentionPanel *m_mentionPanel = nullptr;
    QLabel *m_slowSendLine = nullptr;
    ConversationComposer *m_composer = nullptr;
    ProviderSubscription m_presenceSubscription;
    int m_lastScrollValue = 0;
    bool m_started = false;
    bool m_routeCurrent = false;

    // Group message pins.
    ConversationPagePins *m_pins = nullptr;
};
