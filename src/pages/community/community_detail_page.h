#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppRouter;
class AsyncBody;
class CommunityDetailHeader;
class CommunityDetailPageState;
class DiscoverPostListModel;
class NuvoListView;
class NuvoSpinner;
class PageNavigation;
class PostFeedCardList;
class ProviderContainer;
class QLabel;
class QMenu;
class QPushButton;
struct FeedPost;

// The community page at "/communities/:community_id": the cover header with its sort tabs, the community's posts
// as feed cards with "加载更多" under them, and the discussion bar at the bottom. F5 reads it again (the desktop's
// pull to refresh). The logic is its CommunityDetailPageState; the page draws it and forwards input.
class CommunityDetailPage final : public QWidget {
    Q_OBJECT

public:
    // The container must outlive the page.
    CommunityDetailPage(ProviderContainer &container, std::unique_ptr<CommunityDetailPageState> state,
        PageNavigation *navigation = nullptr, QWidget *parent = nullptr);
    ~CommunityDetailPage() override;

    [[nodiscard]] CommunityDetailPageState *state() const { return m_state.get(); }
    [[nodiscard]] CommunityDetailHeader *header() const { return m_header; }
    [[nodiscard]] NuvoListView *postList() const { return m_list; }
    [[nodiscard]] PostFeedCardList *cards() const { return m_cards; }
    [[nodiscard]] QPushButton *discussionButton() const { return m_discussion; }
    [[nodiscard]] QPushButton *loadMoreButton() const { return m_loadMore; }
    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }
    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    [[nodiscard]] QWidget *currentBody() const;
    // The governance menu last opened, while it is open.
    [[nodiscard]] QMenu *governanceMenu() const;
    // Opens the governance menu of a shown post at a global position.
    void openGovernanceMenu(const FeedPost &post, const QPoint &globalPosition);

    // Registers "/communities/:community_id"; the container must outlive the router.
    static void registerPages(AppRouter &router, ProviderContainer &container);


private:
    void render();
    [[nodiscard]] QWidget *buildFoot();
    [[nodiscard]] QWidget *buildBar();
    void back();

    // What the cards take from the page beside their own post (the tag, the governance menu).
    struct CardContext final {
        QString tag;
        bool manages = false;
        std::optional<qint64> viewerId;

        friend bool operator==(const CardContext &, const CardContext &) = default;
    };

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CommunityDetailPageState> m_state;
    AsyncBody *m_body = nullptr;
    QWidget *m_content = nullptr;
    CommunityDetailHeader *m_header = nullptr;
    NuvoListView *m_list = nullptr;
    DiscoverPostListModel *m_model = nullptr;
    PostFeedCardList *m_cards = nullptr;
    NuvoSpinner *m_spinner = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_retry = nullptr;
    QPushButton *m_loadMore = nullptr;
    QPushButton *m_discussion = nullptr;
    QPointer<QMenu> m_menu;
    CardContext m_cardContext;
};
