#pragma once

#include "components/mine/mine_bookmark_rows.h"
#include "pages/bookmark/bookmark_page_scaffold.h"
#include "stores/paging/paged_page.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class BookmarkGroupDetailViewModel;
class MineBookmarkRows;
class MineBookmarkRowDelegate;
class MineCardMedia;
class QVBoxLayout;
class NuvoListView;
class ProviderContainer;

// The bookmarks of one group ("all", "ungrouped" or a custom group): the posts paged, the bookmarks whose post
// can no longer be shown listed after them, and per bookmark the move to another group (the move sheet), the
// removal from its group and the un-favourite; for a custom group also its delete.
class BookmarkGroupDetailPage final : public QWidget {
    Q_OBJECT

public:
    BookmarkGroupDetailPage(ProviderContainer &container, std::unique_ptr<BookmarkGroupDetailViewModel> model,
        BookmarkPageNavigation navigation, QWidget *parent = nullptr);
    ~BookmarkGroupDetailPage() override;

    [[nodiscard]] BookmarkGroupDetailViewModel *viewModel() const { return m_model.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Tells the state to the rows (in place) and builds the cards above and below them anew.
    void sync();
    void scheduleSync();
    [[nodiscard]] QWidget *buildHeader();
    [[nodiscard]] QWidget *buildFooter();
    [[nodiscard]] static QWidget *chromeColumn(QVBoxLayout **layout, bool top);
    void fitColumn();
    NuvoListView *bookmarkList(MineBookmarkRows *rows, const QString &name);
    void act(const QString &postId, MineBookmarkAction action);
    void leave();
    QCoro::Task<void> move(QString postId, bool unavailable);
    QCoro::Task<void> unfavorite(QString postId);
    QCoro::Task<void> deleteGroup();

    BookmarkPageNavigation m_navigation;
    std::unique_ptr<BookmarkGroupDetailViewModel> m_model;
    BookmarkPageScaffold *m_frame = nullptr;
    // The rows of the posts and of the bookmarks that can no longer be shown, painted by one tile.
    MineBookmarkRows *m_postRows = nullptr;
    MineBookmarkRows *m_unavailableRows = nullptr;
    MineBookmarkRowDelegate *m_tile = nullptr;
    MineBookmarkRowDelegate *m_unavailableTile = nullptr;
    MineCardMedia *m_media = nullptr;
    // The page's one list (the posts) with the chrome above and below it, and the list of the bookmarks that can
    // no longer be shown, kept across the footer's rebuilds.
    NuvoListView *m_list = nullptr;
    NuvoListView *m_unavailableList = nullptr;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_footer;
    bool m_syncQueued = false;
    // What the rows were last told from: the stores' rows as they were (shared until a store changes them).
    struct ShownRows {
        QList<PagedItem> posts;
        QList<PagedItem> unavailable;
        std::optional<QString> selectedPost;
        bool idle = false;
        bool unfavoriteEnabled = false;
    };
    std::optional<ShownRows> m_shownRows;
};
