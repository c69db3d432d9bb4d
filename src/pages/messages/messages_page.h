#pragma once

#include "components/friends/message_create_menu.h"
#include "stores/navigation/primary_tab_swipe_direction.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class PrimaryTabSwipeRegistration;
class AppRouter;
class ChatsTab;
class ChatsTabState;
class FriendsTab;
class FriendsTabState;
class InnerTabDrag;
class Clock;
class MessageTabBar;
class PrimaryPageCache;
class ProviderContainer;
class QStackedWidget;
class RememberedPrimaryTab;
class RouteNavigator;

// The messages tab of the main shell ("/messages"): an app bar with the inner tab bar ("聊天", "好友") and the
// create menu, and below it the two inner tabs, each built when shown and dropped when the user moves to the
// other. It tells the page cache which view shows, remembers the chosen tab, keeps the friend and group
// conversation remarks loaded, and hands a horizontal drag past its first or last inner tab over to the shell.
class MessagesPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPrimaryTab = 3;
    static constexpr int kChatsIndex = 0;
    static constexpr int kFriendsIndex = 1;

    using NavigatorLookup = std::function<RouteNavigator *(QWidget *page)>;
    // Make each tab's holder as the tab is built (leaving a tab drops it, and its holder with it).
    struct TabStateMakers final {
        std::function<ChatsTabState *()> chats;
        std::function<FriendsTabState *()> friends;
    };

    MessagesPage(ProviderContainer &container, TabStateMakers tabStates, Clock *clock = nullptr, QWidget *parent = nullptr);
    ~MessagesPage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    void setNavigatorLookup(NavigatorLookup lookup) { m_navigatorOf = std::move(lookup); }
    [[nodiscard]] RouteNavigator *navigator();

    [[nodiscard]] int currentTab() const;
    void selectTab(int index);
    [[nodiscard]] MessageTabBar *tabBar() const { return m_tabBar; }
    [[nodiscard]] MessageCreateMenu *createMenu() const { return m_createMenu; }
    [[nodiscard]] ChatsTab *chatsTab() const { return m_chats; }
    [[nodiscard]] QWidget *friendsTab() const { return m_friends; }

    // Whether the inner tabs can still move that way themselves (or a chats row takes the drag).
    [[nodiscard]] bool canConsumeInnerTabSwipe(PrimaryTabSwipeDirection direction) const;
    void handleCreateAction(MessageCreateAction action);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Keeps the friends tab's shortcut counts on the message-center summary and gives it the summary's refresh.
    void bindFriendsSummary(FriendsTab *friends);
    void onTabChanged(int index);
    void buildTab(int index);
    void refreshFriendRemarks();
    void restoreTab();
    void updateCreateMenu();
    [[nodiscard]] bool isAuthenticated() const;

    ProviderContainer &m_container;
    TabStateMakers m_tabStates;
    Clock *m_clock = nullptr;
    NavigatorLookup m_navigatorOf;
    MessageTabBar *m_tabBar = nullptr;
    MessageCreateMenu *m_createMenu = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_chatsHost = nullptr;
    QWidget *m_friendsHost = nullptr;
    ChatsTab *m_chats = nullptr;
    QWidget *m_friends = nullptr;
    std::shared_ptr<PrimaryPageCache> m_pageCache;
    std::unique_ptr<RememberedPrimaryTab> m_rememberedTab;
    bool m_restoring = false;
    std::unique_ptr<PrimaryTabSwipeRegistration> m_swipe;
    std::unique_ptr<InnerTabDrag> m_drag;
    bool m_pressOnRow = false;
};
