/*
 * Declares a widget that is fed from outside: setFriends and setExclusions take whole state
 * values, and the page asks for data through the signals searchRequested, loadMoreRequested and
 * scopeReady. Both states and the optional scope are members by value, so their headers are
 * included here, while most other types appear just as pointers or references and are forward
 * declared.
 */
#pragma once

#include "viewmodels/messages/chat_group_friend_candidates_controller.h"
#include "viewmodels/messages/chat_group_invite_exclusions_controller.h"

#include <QPointer>
#include <QWidget>

class AsyncBody;
class GroupFriendSearchBox;
class AppRouter;
class GroupInviteeList;
class InviteChatGroupFriendsViewModel;
class NuvoAppBarTextAction;
class NuvoSpinner;
class ProviderContainer;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;
struct ChatGroupSummary;
struct InviteChatGroupFriendsState;

// "邀请成员" ("/chat-groups/:chat_group_id/invite-friends"): picks friends, and for an owner or administrator
// members of the other groups they manage, and invites them into the group with one command.
class InviteChatGroupFriendsPage final : public QWidget {
    Q_OBJECT

public:
    // An inline static member has one definition however many sources include this header. As a
    // QString it is built at start-up, so another static initialiser must not count on it.
    static inline const QString kPattern = QStringLiteral("/chat-groups/:chat_group_id/invite-friends");

    InviteChatGroupFriendsPage(InviteChatGroupFriendsViewModel *viewModel, QPointer<AppRouter> router, QWidget *parent = nullptr);
    ~InviteChatGroupFriendsPage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    void setFriends(const ChatGroupFriendCandidatesState &friends);
    void setExclusions(const ChatGroupInviteExclusionsState &exclusions);

    [[nodiscard]] InviteChatGroupFriendsViewModel *viewModel() const { return m_viewModel; }
    [[nodiscard]] GroupInviteeList *friendList() const { return m_friends; }

Q_SIGNALS:
    void searchRequested(const QString &keyword);
    void loadMoreRequested();
    // The bootstrap's scope is known (or changed): the page shows that exclusions list.
    void scopeReady(const ChatGroupInviteExclusionScope &scope);

private:
    void buildContent(QWidget *content);
    void render();
    void openManagedGroup(const ChatGroupSummary &group);

    InviteChatGroupFriendsViewModel *m_viewModel;
    // Reads as null once the router is destroyed, so it has to be tested before use.
    QPointer<AppRouter> m_router;
    ChatGroupFriendCandidatesState m_friendsState;
    ChatGroupInviteExclusionsState m_exclusions;
    // Empty until a scope is known, which keeps "not known yet" apart from a real scope.
    std::optional<ChatGroupInviteExclusionScope> m_scope;

    NuvoAppBarTextAction *m_submit = nullptr;
    NuvoSpinner *m_busy = nullptr;
    AsyncBody *m_body = nullptr;
    QWidget *m_sources = nullptr;
    QVBoxLayout *m_sourceRows = nullptr;
    GroupFriendSearchBox *m_searchBox = nullptr;
    QLabel *m_limit = nullptr;
    QLabel *m_exclusionLine = nullptr;
    QLabel *m_empty = nullptr;
    GroupInviteeList *m_friends = nullptr;
    QPushButton *m_more = nullptr;
    QScrollArea *m_scroll = nullptr;
};
