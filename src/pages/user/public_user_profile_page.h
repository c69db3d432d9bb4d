#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class AsyncBody;
class ChatProfileFriendButton;
class NuvoListView;
class NuvoScreenFrame;
class NuvoSecondaryAppBar;
class NuvoSpinner;
class PageNavigation;
class PostFeedCardList;
class ProviderContainer;
class PublicUserProfileHeader;
class PublicUserProfileViewModel;
class QLabel;
class QPushButton;
class QVBoxLayout;
class UserRelationshipMenu;

// Another user's public profile at "/users/:user_id/profile" ("from=chat" marks one opened from a chat): the
// head, the card of facts, the latest posts with "查看全部" and, after it, "加载更多"; the relationship menu in the
// app bar and the add-friend bar at the bottom for anyone who is not oneself or a friend. A creator's profile
// makes way for the creator page. F5 reads it again (the desktop's pull to refresh).
class PublicUserProfilePage final : public QWidget {
    Q_OBJECT

public:
    // The container must outlive the page; model is the screen's holder (PublicUserProfileViewModel::forUser).
    PublicUserProfilePage(ProviderContainer &container, std::shared_ptr<PublicUserProfileViewModel> model, bool fromChat,
        PageNavigation *navigation = nullptr, QWidget *parent = nullptr);
    ~PublicUserProfilePage() override;

    [[nodiscard]] PublicUserProfileViewModel *model() const { return m_model.get(); }
    [[nodiscard]] NuvoSecondaryAppBar *appBar() const { return m_appBar; }
    [[nodiscard]] PublicUserProfileHeader *header() const;
    [[nodiscard]] UserRelationshipMenu *relationshipMenu() const;
    [[nodiscard]] ChatProfileFriendButton *friendBar() const;
    [[nodiscard]] NuvoListView *postList() const { return m_list; }
    [[nodiscard]] QPushButton *showAllButton() const { return m_showAll; }
    [[nodiscard]] QPushButton *loadMoreButton() const { return m_loadMore; }
    [[nodiscard]] QWidget *currentBody() const;

    // Registers "/users/:user_id/profile"; the container must outlive the router.
    static void registerPages(AppRouter &router, ProviderContainer &container);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void rebuildProfile();
    void renderPostsChrome();
    void redirectToCreator();
    void push(const QString &location);
    [[nodiscard]] QWidget *buildHead();
    [[nodiscard]] QWidget *buildFoot();

    ProviderContainer &m_container;
    const qint64 m_userId;
    const bool m_fromChat;
    QPointer<PageNavigation> m_navigation;
    std::shared_ptr<PublicUserProfileViewModel> m_model;
    NuvoScreenFrame *m_frame = nullptr;
    NuvoSecondaryAppBar *m_appBar = nullptr;
    AsyncBody *m_body = nullptr;
    NuvoListView *m_list = nullptr;
    PostFeedCardList *m_cards = nullptr;
    QWidget *m_head = nullptr;
    QVBoxLayout *m_headLayout = nullptr;
    // The views that are made anew with each profile read (held as widgets: the header only declares them).
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_facts;
    QLabel *m_postsTitle = nullptr;
    QPushButton *m_showAll = nullptr;
    QWidget *m_empty = nullptr;
    QPushButton *m_loadMore = nullptr;
    NuvoSpinner *m_loadMoreSpinner = nullptr;
    QPointer<QWidget> m_menu;
    QPointer<QWidget> m_friendBar;
    quint64 m_shownRevision = 0;
};
