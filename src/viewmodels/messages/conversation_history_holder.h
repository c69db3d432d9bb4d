#pragma once

#include "models/im/im_history_page.h"
#include "models/im/im_message.h"
#include "viewmodels/messages/conversation_section_holder.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class ScreenAction;

// The timeline of a conversation screen: the messages shown, oldest first, and what the screen knows about the
// history behind them. The history epoch only grows; work remembers the value it started with and
// drops its result when it moved on.
struct ConversationHistoryState final {
    QList<ImMessage> messages; // oldest first
    std::optional<QString> nextHistoryCursor;
    bool loadingOlder = false;
    bool serviceHistoryExhausted = false;
    bool noMoreHistory = false;
    bool olderHistoryFailed = false;
    int newMessageCount = 0; // shown as the count followed by " 条新消息"
    // Raised whenever the local send history is discarded; sends and loads compare it.
    qint64 historyEpoch = 0;
    // Never shown again on this page: recalled ids (at most 128, the oldest dropped first) and hidden identities.
    QSet<QString> recalledMessageIds;
    QList<QString> recalledMessageOrder; // insertion order of recalledMessageIds
    QSet<QString> hiddenMessageIdentities;
};

// What the screen's loading stands at, as the timeline and its sections read it.
struct ConversationLoadPhase final {
    bool loading = false; // the first load (or a reload) runs
    bool failed = false; // an error is shown instead of the timeline
    bool recovering = false; // a recovery refresh runs
    bool showingLocalRecords = false; // only locally stored records are shown; sending is refused
};

// What a message that arrived did to the timeline.
struct ConversationArrival final {
    bool scrollsToBottom = false; // new, and the timeline stood near its end: it should follow
};

// Where the timeline's scroll position stands, in logical pixels.
struct ConversationScrollMetrics final {
    double offset = 0;
    double maxExtent = 0;
    double extentBefore = 0; // above the viewport
};

// The one timeline store of a conversation screen, owned by ConversationPageState and handed to every section:
// the sections write what they load, send and change into it and read the shown messages from it. It covers
// history and scrolling: merging what arrives into the timeline (local copies of sends
// give way to their echoes; recalled, hidden and guarded messages stay out), older history from the read cache
// and the chat service, the cache's changes of shown messages, arriving messages, and where the timeline is
// scrolled to. Older history pages backwards through the read cache first (read before the oldest shown
// message), then the chat service by its cursor: one page at a time, run as a keyed screen action whose result
// is dropped once the holder, the session or the history epoch moved on (a refresh from the cache likewise);
// its failure shows in the history header (olderHistoryFailed) and is retried from there. This holder alone
// writes the paging fields. What the local copies of sends do in a merge, and what the loading stands at, it asks
// of the screen through its links (set by ConversationPageState; without them no copy is held and nothing loads).
class ConversationHistoryHolder final : public ConversationSectionHolder<ConversationHistoryState> {
    Q_OBJECT

public:
    static constexpr qint64 kHistoryPageSize = 30;
    static constexpr double kOlderHistoryThreshold = 80;
    static constexpr double kNearBottomDistance = 48;
    static constexpr qsizetype kRecalledMessageIdLimit = 128;
    // How long a read of the read cache may take before the screen goes on without it.
    static constexpr std::chrono::milliseconds kCacheReadBound { 2000 };

    // What a merge asks of the screen: the local copies of sends (text and media) and the group read report.
    struct Links {
        std::function<ConversationLoadPhase()> loadPhase = [] { return ConversationLoadPhase {}; };
        // Every merge asks for the group's read report.
        std::function<void()> merging = [] {};
        // Whether a local text copy still shown stands for this service id.
        std::function<bool(const QString &serviceId, const QList<ImMessage> &messages)> representsLocally
            = [](const QString &, const QList<ImMessage> &) { return false; };
        // An own media echo takes the place of its local copy.
        std::function<void(const ImMessage &echo, QList<ImMessage> &messages)> reconcileMediaEcho
            = [](const ImMessage &, QList<ImMessage> &) {};
        // Drops the local text copies the service id answers.
        std::function<void(const QString &serviceId, QList<ImMessage> &messages)> dropAnsweredCopies
            = [](const QString &, QList<ImMessage> &) {};
    };

    explicit ConversationHistoryHolder(ConversationPageContext &context);
    ~ConversationHistoryHolder() override;

    void setLinks(Links links) { m_links = std::move(links); }
    // What the screen's loading stands at.
    [[nodiscard]] ConversationLoadPhase loadPhase() const { return m_links.loadPhase(); }

    void start();
    void teardown();

    // Merging. merged() works on next, a state being updated: it drops the local copies that incoming answers
    // and gives the list to show; the caller stores it in next.messages.
    [[nodiscard]] QList<ImMessage> merged(ConversationHistoryState &next, const QList<ImMessage> &incoming);
    // Merges incoming into the timeline in one update.
    void mergeIn(const QList<ImMessage> &incoming);
    // Shows a message that arrived from the chat service (or was shared into this conversation from here) and
    // counts it as unseen when the timeline is scrolled away from its end. The screen decides before whether it
    // is shown at all (an echo of a running send is held by its section).
    ConversationArrival takeArrived(const ImMessage &message);
    // Removes the local copy with exactly this id.
    void removeLocalCopy(const QString &localId);
    // Shows the message as recalled and remembers its id.
    void showRecalled(const QString &messageId);
    // Hides the message with this identity on this page for good.
    void hideForPage(const QString &identity);
    [[nodiscard]] bool showsMessageWithId(const QString &messageId) const;
    // Discards the local send history: the epoch moves on.
    void advanceEpoch();

    // Reading the chat service.
    [[nodiscard]] QCoro::Task<QList<ImMessage>> readLatestMessages(qint64 limit);
    // The newest page of the service: with its cursor while the read cache pages older history, else the newest
    // messages alone.
    [[nodiscard]] QCoro::Task<ImHistoryPage> readLatestPage(bool paged);
    // Older history goes on from the cursor of the newest page (the service has none when it holds no more).
    void startPaging(const ImHistoryPage &newest);
    // After the first load, when the service holds nothing older: whether the read cache still does (a read of 1
    // message before the first shown one, bounded like the load's cache reads) decides the end of history; a
    // failed read offers a retry. False when the load must stop: the history epoch moved on (it throws when the
    // session generation did).
    [[nodiscard]] QCoro::Task<bool> probeOlderCachedHistory(qint64 generation, qint64 epoch);
    // Loads the page before the oldest shown message; does nothing while the first load or another older page
    // runs, at the end of history, without a session scope or messages, without the read cache, or once the
    // chat or the group access ended.
    QCoro::Task<void> loadOlderMessages();
    // Shows the read cache's copies of the messages shown (after the cache announced a change); adds none.
    QCoro::Task<void> refreshReadCache();

    // Scrolling.
    void setScrollMetrics(std::optional<ConversationScrollMetrics> metrics);
    [[nodiscard]] bool hasScrollMetrics() const { return m_scrollMetrics.has_value(); }
    void handleMessageScroll(bool towardsStart);
    [[nodiscard]] bool nearMessageBottom() const;
    void scrollToBottom(bool onOpen = false);
    // Brings a loaded message into view; false when it is not loaded or the timeline has no position yet.
    bool scrollToLoadedMessage(const QString &messageId);
    // The window's metrics changed: scrolling to the bottom jumps rather than animates for a while.
    void didChangeMetrics();
    [[nodiscard]] qint64 layoutClockMs() const;
    // Whether a scroll to the end may glide: only once the window's metrics have been still for 250 ms.
    [[nodiscard]] bool bottomScrollAnimates() const;

Q_SIGNALS:
    // The timeline should go to its end: jump at once when opening, else animate.
    void scrollToBottomRequested(bool onOpen);
    // Bring a loaded message into view.
    void scrollToMessageRequested(const QString &identity);

private:
    // The body of loadOlderMessages(), every wait checked by the action.
    QCoro::Task<void> loadOlderPage(ScreenAction &action);
    [[nodiscard]] QCoro::Task<ImHistoryPage> readHistoryPage(std::optional<QString> before);
    // The body of refreshReadCache().
    QCoro::Task<void> refreshShownFromCache(ScreenAction &action);
    void subscribeToReadCache();

    Links m_links;
    std::optional<ConversationScrollMetrics> m_scrollMetrics;
    QElapsedTimer m_layoutClock;
    qint64 m_lastMetricsChangeMs = -1000;
    QMetaObject::Connection m_readCacheSubscription;
};
