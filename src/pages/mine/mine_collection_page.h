#pragma once

#include "viewmodels/mine/mine_collections.h"

#include <QPointer>
#include <QWidget>

#include <variant>

class AppRouter;
class PageNavigation;
class AsyncBody;
class ChatGroupCollectionViewModel;
class MineCommunitiesViewModel;
class MineFollowedCreators;
class MinePostsCollections;
class NuvoSecondaryTabView;
class PagedCollectionView;
class ProviderContainer;

// The screen holder of an entry, by its kind: the posts' tabs, the followed creators, the communities or the
// joined chat groups; none for the notice.
using MineCollectionHolder = std::variant<std::monostate, MinePostsCollections *, MineFollowedCreators *,
    MineCommunitiesViewModel *, ChatGroupCollectionViewModel *>;

// One collection entry of the mine tab: the own posts in four kind tabs with a refresh action, the followed
// creators with an unfollow per row, the created and joined communities, the joined chat groups, or the notice
// of the comments, which have no list of their own. The favourites entry is the bookmark pages' own.
class MineCollectionPage final : public QWidget {
    Q_OBJECT

public:
    // The page takes the holder as its child; it is the one holderFor(container, kind) builds.
    MineCollectionPage(ProviderContainer &container, QPointer<PageNavigation> navigation, MineCollectionKind kind,
        MineCollectionHolder holder, QWidget *parent = nullptr);
    ~MineCollectionPage() override;

    // The collection children of "/mine" other than the favourites.
    static void registerPages(AppRouter &router, ProviderContainer &container);
    // The holder of the entry of kind, built from the container, which must outlive it.
    [[nodiscard]] static MineCollectionHolder holderFor(ProviderContainer &container, MineCollectionKind kind);

    [[nodiscard]] MineCollectionKind kind() const { return m_entry.kind; }
    [[nodiscard]] QString title() const { return m_entry.title; }
    [[nodiscard]] MinePostsCollections *posts() const { return m_posts; }
    [[nodiscard]] MineFollowedCreators *creators() const { return m_creators; }
    [[nodiscard]] MineCommunitiesViewModel *communities() const { return m_communities; }
    [[nodiscard]] NuvoSecondaryTabView *postTabs() const { return m_tabs; }
    // The list shown now: the current posts tab's or the creators'; none for the other kinds.
    [[nodiscard]] PagedCollectionView *shownCollection() const;
    [[nodiscard]] QWidget *refreshButton() const { return m_refresh; }

private:
    QWidget *buildPosts();
    QWidget *buildCreators();
    void showCommunities(AsyncBody *body);
    QWidget *buildPlaceholder();
    void rebuildCreators();
    void open(const QString &location);
    void leave();

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    MineCollectionEntry m_entry;
    MinePostsCollections *m_posts = nullptr;
    MineFollowedCreators *m_creators = nullptr;
    MineCommunitiesViewModel *m_communities = nullptr;
    NuvoSecondaryTabView *m_tabs = nullptr;
    QList<QPointer<PagedCollectionView>> m_postViews;
    QWidget *m_creatorsHost = nullptr;
    QPointer<PagedCollectionView> m_creatorsView;
    QWidget *m_refresh = nullptr;
};
