#pragma once

#include "components/mine/mine_bookmark_rows.h"
#include "pages/bookmark/bookmark_page_frame.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class BookmarkGroupDetailViewModel;
class MineBookmarkRows;
class MineBookmarkRowDelegate;
class NuvoListView;
class ProviderContainer;
struct FeedPost;

// The bookmarks of one group ("all", "ungrouped" or a custom group): the posts paged, the bookmarks whose post
// can no longer be shown listed after them, and per bookmark the move to another group (the move sheet), the
// removal from its group and the un-favourite; for a custom group also its delete.
class BookmarkGroupDetailPage final : public QWidget {
    Q_OBJECT

public:
    BookmarkGroupDetailPage(ProviderContainer &container, QString groupId, BookmarkPageNavigation navigation,
        QWidget *parent = nullptr);
    ~BookmarkGroupDetailPage() override;

    [[nodiscard]] BookmarkGroupDetailViewModel *viewModel() const { return m_model.get(); }

private:
    QWidget *build();
    NuvoListView *bookmarkList(MineBookmarkRows *rows, const QString &name);
    void act(const QString &postId, MineBookmarkAction action);
    void leave();
    QCoro::Task<void> move(QString postId, bool unavailable);
    QCoro::Task<void> unfavorite(QString postId);
    QCoro::Task<void> deleteGroup();

    ProviderContainer &m_container;
    BookmarkPageNavigation m_navigation;
    std::unique_ptr<BookmarkGroupDetailViewModel> m_model;
    BookmarkPageFrame *m_frame = nullptr;
    // The rows of the posts and of the bookmarks that can no longer be shown, painted by one tile.
    MineBookmarkRows *m_postRows = nullptr;
    MineBookmarkRows *m_unavailableRows = nullptr;
    MineBookmarkRowDelegate *m_tile = nullptr;
};
