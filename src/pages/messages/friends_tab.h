#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class FriendsAlphabetRail;
class FriendsTabDelegate;
class FriendsTabModel;
class FriendsTabState;
class NuvoImagePreview;
class QFrame;
class QLineEdit;
class QListView;
class QPropertyAnimation;
class QAction;
class RouteNavigator;

// The "好友" tab of the messages page: the search field, the shortcut cards to friend requests and group
// notifications, the friends in letter sections with the letter rail, and a click on a friend opens the
// conversation. The list is one model and delegate, no widget per row. Pull to refresh is F5 (or Ctrl+R) on the
// desktop; the rail's letters jump to their section and follow the scrolling.
class FriendsTab final : public QWidget {
    Q_OBJECT

public:
    using NavigatorLookup = std::function<RouteNavigator *(QWidget *view)>;

    static inline const QString kFriendRequestsLocation = QStringLiteral("/friends/requests");
    static inline const QString kGroupInvitationsLocation = QStringLiteral("/chat-group-invitations");

    // The tab parents its state to itself.
    explicit FriendsTab(FriendsTabState *state, QWidget *parent = nullptr);
    ~FriendsTab() override;

    void setNavigatorLookup(NavigatorLookup lookup) { m_navigatorOf = std::move(lookup); }
    [[nodiscard]] FriendsTabState *state() const { return m_state; }
    [[nodiscard]] QListView *list() const { return m_list; }
    [[nodiscard]] FriendsTabModel *model() const { return m_model; }
    [[nodiscard]] FriendsAlphabetRail *rail() const { return m_rail; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QAction *clearAction() const { return m_clearAction; }

    // Scrolls the letter's header near the top (animated) and marks the letter at once.
    void jumpToLetter(const QString &letter);
    // Runs the letter sync once, at the end of the current turn of the event loop.
    void scheduleLetterSync();
    // Clicks on a row at a point of the list's viewport.
    void activateAt(const QPoint &viewportPoint);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void renderRail();
    void syncActiveLetter();
    void placeRail();
    void push(const QString &location);

    FriendsTabState *m_state = nullptr;
    FriendsTabModel *m_model = nullptr;
    FriendsTabDelegate *m_delegate = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_clearAction = nullptr;
    QFrame *m_divider = nullptr;
    QListView *m_list = nullptr;
    FriendsAlphabetRail *m_rail = nullptr;
    NuvoImagePreview *m_avatarPreview = nullptr;
    QPointer<QPropertyAnimation> m_jump;
    NavigatorLookup m_navigatorOf;
    bool m_syncScheduled = false;
};
