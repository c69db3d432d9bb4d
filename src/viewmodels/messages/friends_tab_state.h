#pragma once

#include "api/im/friend_summary.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/messages/friends_tab_sections.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class ProviderContainer;

// Where one section header stands in the list while the letter rail follows the scrolling: its top edge relative
// to the list's top edge, in logical pixels.
struct FriendsTabHeaderPosition final {
    QString letter;
    double top = 0;
};

// What the friends tab draws: the search, the visible friend list with the remarks in their sections, and the
// shortcut counts.
struct FriendsTabFields final {
    QString searchText;
    std::optional<QList<FriendSummary>> friends;
    bool failed = false;
    QHash<QString, QString> remarks;
    QList<FriendsTabSection> sections;
    QStringList letters;
    std::optional<qint64> friendRequests;
    std::optional<qint64> groupNotifications;
};

// The friends tab's state: the search, the visible friend list with the remarks, the shortcut counts, the letter
// rail's active letter and its jumps. The tab widget draws it on stateChanged() and the rail on
// activeLetterChanged() (the active letter follows the scrolling, so it stays out of the drawn fields).
// Lives while the tab is shown: a new one starts with an empty search.
class FriendsTabState final : public ScreenStateHolder<FriendsTabFields> {
    Q_OBJECT

public:
    static inline const QString kLoadFailed = QStringLiteral("好友列表暂时加载失败");
    static inline const QString kRemarksRefreshFailed = QStringLiteral("好友备注刷新失败，请稍后重试");
    static inline const QString kChatNotReady = QStringLiteral("该好友的聊天账号尚未就绪，请稍后再试");

    // How the friend section shows.
    enum class Body { loading, failed, noFriends, noMatches, sections };

    explicit FriendsTabState(ProviderContainer &container, QObject *parent = nullptr);
    ~FriendsTabState() override;

    [[nodiscard]] const QString &searchText() const { return state().searchText; }
    void setSearchText(const QString &text);

    [[nodiscard]] Body body() const;
    // The filtered friends in their sections; empty unless the body shows sections.
    [[nodiscard]] const QList<FriendsTabSection> &sections() const { return state().sections; }
    // The letters of the filtered friends; none while the list has no value.
    [[nodiscard]] QStringList availableLetters() const;
    // The rail shows while the search is blank and some letter exists.
    [[nodiscard]] bool showsRail() const;

    // Incoming friend requests and group notifications of the message-center summary; none while unknown.
    void setShortcutCounts(std::optional<qint64> friendRequests, std::optional<qint64> groupNotifications);
    [[nodiscard]] std::optional<qint64> friendRequestCount() const { return state().friendRequests; }
    [[nodiscard]] std::optional<qint64> groupNotificationCount() const { return state().groupNotifications; }
    // The summary's silent refresh, run by a pull; none until the summary is wired.
    void setSummaryRefresh(std::function<QCoro::Task<void>()> refresh) { m_summaryRefresh = std::move(refresh); }

    // The letter marked on the rail: the active letter when available, else the first available one.
    [[nodiscard]] QString railLetter() const;
    [[nodiscard]] const QString &activeLetter() const { return m_activeLetter; }
    void setActiveLetter(const QString &letter);
    [[nodiscard]] bool isJumping() const { return m_jumping; }
    // A jump to the letter's header starts: it is marked at once. Answers the jump's generation.
    int beginJump(const QString &letter);
    // The jump of that generation ended; true when it was the latest (the rail follows the scrolling again).
    bool endJump(int generation);
    // Picks the active letter from the headers on screen (in section order) unless a jump runs or a search is
    // typed: at the very end the last one, else the last whose top reached the list's top edge plus 1, else the
    // first.
    void syncActiveLetter(const QList<FriendsTabHeaderPosition> &visibleHeaders, bool canScroll, bool atEnd);

    // Loads the friend list again after a failure.
    void retry();
    // Pull to refresh: the friend list, the remarks (a failure says so) and the summary, together.
    QCoro::Task<void> refresh();
    // The conversation with the friend, or the toast when the friend has no chat account yet.
    void openFriend(const FriendSummary &friendSummary);

Q_SIGNALS:
    void activeLetterChanged();
    void toastRequested(const QString &text);
    void navigationRequested(const QString &location);

protected:
    // A failed action is toasted.
    void showActionError(const QString &message) override;

private:
    void reload(FriendsTabFields next);

    ProviderContainer &m_container;
    std::function<QCoro::Task<void>()> m_summaryRefresh;
    QString m_activeLetter = QStringLiteral("A");
    bool m_jumping = false;
    int m_jumpGeneration = 0;
};
