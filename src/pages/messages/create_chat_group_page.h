/*
 * Declares a page widget that receives its data from outside and asks for more through signals.
 * Eligibility, draft, friends and bootstrap data come in through separate setters, so each can
 * load or fail without the others. Searching, loading more and retrying go out as signals, and
 * their results have to come back through a setter. The render methods split the drawing by
 * section of the page.
 */
#pragma once

#include "models/chat/chat_group_creation_draft.h"
#include "providers/async_value.h"
#include "services/chat/chat_group_invitation_source.h"
#include "viewmodels/messages/chat_group_friend_candidates_controller.h"

#include <QPointer>
#include <QWidget>

// Forward declarations are enough for the pointers kept here. A caller that uses what an accessor
// returns has to include that type's own header.
class GroupFriendSearchBox;
class AppRouter;
class CreateChatGroupViewModel;
class GroupInviteeList;
class NuvoAppBarTextAction;
class NuvoNetworkImage;
class NuvoSpinner;
class ProviderContainer;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

// "发起群聊": picks the first members of a new group from the user's friends and starts its creation. The
// selection lives in the creation draft, so leaving, reopening and restarting keep it; a draft that records a
// created group offers "继续进入" instead.
class CreateChatGroupPage final : public QWidget {
    Q_OBJECT

public:
    // An inline static has one definition across all files that include the header. The same path
    // is written as a separate literal in create_chat_group_route.cpp, so changing it here does
    // not change it there.
    static inline const QString kLocation = QStringLiteral("/chat-groups/create");

    CreateChatGroupPage(CreateChatGroupViewModel *viewModel, QPointer<AppRouter> router, QWidget *parent = nullptr);
    ~CreateChatGroupPage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    void setEligible(bool eligible);
    void setDraft(const AsyncValue<ChatGroupCreationDraft> &draft);
    void setFriends(const ChatGroupFriendCandidatesState &friends);
    void setBootstrap(const AsyncValue<CreateChatGroupBootstrapData> &bootstrap);

    [[nodiscard]] CreateChatGroupViewModel *viewModel() const { return m_viewModel; }
    [[nodiscard]] NuvoAppBarTextAction *completeButton() const { return m_complete; }
    [[nodiscard]] GroupInviteeList *friendList() const { return m_friends; }
    [[nodiscard]] QLineEdit *searchField() const;

Q_SIGNALS:
    void searchRequested(const QString &keyword);
    void loadMoreRequested();
    void friendsRetryRequested();
    void bootstrapRetryRequested();
    void draftRetryRequested();

private:
    void buildContent(QWidget *content);
    void render();
    void renderManagedGroups();
    void openManagedGroup(const ChatGroupSummary &group);
    void renderAvatar();
    void renderFriends();
    void goBack();
    void complete();
    // Returns an optional, so callers must handle having no policy before they read a limit from
    // it.
    [[nodiscard]] std::optional<ChatGroupCreationPolicy> policy() const;

    // A plain pointer, not cleared when the view model is destroyed, unlike m_router, which turns
    // null with its router.
    CreateChatGroupViewModel *m_viewModel;
    QPointer<AppRouter> m_router;
    bool m_eligible = true;
    // Draft and bootstrap begin as loading and eligibility as true, so a page that has had no
    // setter call yet stands for waiting, not for refused or empty.
    AsyncValue<ChatGroupCreationDraft> m_draft = AsyncValue<ChatGroupCreationDraft>::loading();
    ChatGroupFriendCandidatesState m_friendsState;
    AsyncValue<CreateChatGroupBootstrapData> m_bootstrap = AsyncValue<CreateChatGroupBootstrapData>::loading();

    QStackedWidget *m_stack = nullptr;
    QLabel *m_deniedText = nullptr;
    QWidget *m_page = nullptr;
    NuvoAppBarTextAction *m_complete = nullptr;
    NuvoSpinner *m_busy = nullptr;
    QWidget *m_avatarRow = nullptr;
    NuvoNetworkImage *m_avatarImage = nullptr;
    QToolButton *m_avatarPick = nullptr;
    NuvoSpinner *m_avatarBusy = nullptr;
    QLabel *m_avatarTitle = nullptr;
    QLabel *m_avatarNote = nullptr;
    QToolButton *m_avatarRemove = nullptr;
    QVBoxLayout *m_groupRows = nullptr;
    QLabel *m_groupsState = nullptr;
    QPushButton *m_groupsRetry = nullptr;
    GroupFriendSearchBox *m_searchBox = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_listState = nullptr;
    QPushButton *m_listRetry = nullptr;
    GroupInviteeList *m_friends = nullptr;
    QPushButton *m_more = nullptr;
    NuvoSpinner *m_moreBusy = nullptr;
    QScrollArea *m_scroll = nullptr;
};
