#pragma once

#include "api/bookmark/bookmark_relation.h"
#include "models/common/cursor_page.h"
#include "viewmodels/bookmark/bookmark_screen_link.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class BookmarkGroupController;
class BookmarkMoveSheetViewModel;
class PagedStore;
class ProviderContainer;
struct BookmarkGroup;
struct BookmarkMoveSheetArgs;
struct FeedPost;
struct PageRequest;
struct UnavailableBookmark;

// How the detail page's two lists stand, worked out from their paged stores on every change.
struct BookmarkGroupDetailState final {
    bool hasMore = false;
    bool unavailableHasMore = false;
    bool loading = true;
    bool loadingMore = false;
    bool unavailableLoading = false;
    // Shared by the first read and by load more.
    std::optional<QString> error;
    std::optional<QString> unavailableError;
    // The post whose actions are open, as decimal text.
    std::optional<QString> selectedPost;
};

// What a move asks of the page once the post's relation was read again.
struct BookmarkMoveDecision final {
    enum class Kind { nothing, openSheet, toast };
    Kind kind = Kind::nothing;
    BookmarkRelation relation;
    QString message;
};

// The logic of one group's page ("all", "ungrouped" or a custom group): the bookmarked posts, paged, and after
// them the bookmarks whose post can no longer be shown; the moves, un-favourites and the delete of the
// group, one at a time. Each list is a PagedStore (a post or an item that shows up again keeps its first
// place), kept across reloads until a first page replaces it; every group change is a command of the session's
// BookmarkGroupController, and a new snapshot revision or a completed un-favourite reads the lists again.
// Results that arrive after a newer reload, an account change or the page's end are dropped. The reads behind a
// move and the un-favourite run as the page's one action.
class BookmarkGroupDetailViewModel final : public ScreenStateHolder<BookmarkGroupDetailState> {
    Q_OBJECT

public:
    BookmarkGroupDetailViewModel(ProviderContainer &container, QString groupId, QObject *parent = nullptr);
    ~BookmarkGroupDetailViewModel() override;

    [[nodiscard]] const QString &groupId() const { return m_groupId; }
    [[nodiscard]] bool isCustom() const;
    // The bookmarked posts (FeedPost items keyed by their id) and the bookmarks whose post can no longer be shown
    // (UnavailableBookmark items keyed by the post id), as shown.
    [[nodiscard]] const PagedStore &posts() const;
    [[nodiscard]] const PagedStore &unavailable() const;
    [[nodiscard]] const std::shared_ptr<BookmarkGroupController> &controller() const { return m_link.controller(); }
    // The custom group in the controller's snapshot, or none.
    [[nodiscard]] const BookmarkGroup *group() const;
    [[nodiscard]] QString title() const;
    // The custom group is gone from a snapshot read without error.
    [[nodiscard]] bool groupMissing() const;
    [[nodiscard]] bool isCurrent(const SessionIdentity &identity) const { return m_link.isCurrent(identity); }
    [[nodiscard]] SessionIdentity identity() const { return m_link.currentIdentity(); }

    // The controller's reload and the page's together.
    [[nodiscard]] QCoro::Task<void> reloadAll();
    [[nodiscard]] QCoro::Task<void> reload();
    [[nodiscard]] QCoro::Task<void> loadMore();
    // The first page of the unavailable list, or the next one; nothing while one is being read.
    [[nodiscard]] QCoro::Task<void> readUnavailable(bool firstPage);
    // "重试读取收藏": continues paging when posts are shown and more exist, else reads again.
    void retryError();
    // Less than 280 px remain below what is shown.
    void nearEnd();
    void select(const QString &postId);

    // Moves, un-favourites and the group's delete run one at a time.
    [[nodiscard]] bool beginBusy();
    void finishBusy() { m_busy = false; }
    // Reads the groups and the post's relation again and tells the page what to do.
    [[nodiscard]] QCoro::Task<BookmarkMoveDecision> prepareMove(QString postId);
    // The holder of the move sheet a decision opens.
    [[nodiscard]] std::shared_ptr<BookmarkMoveSheetViewModel> makeMoveSheet(BookmarkMoveSheetArgs args) const;
    [[nodiscard]] QCoro::Task<void> unfavorite(QString postId);

Q_SIGNALS:
    void changed();

protected:
    // The controller reports a failed un-favourite itself; a move's failure is its decision's toast.
    void showActionError(const QString &message) override;

private:
    void controllerChanged();
    void identityChanged();
    // Works the state out again from the stores and tells the page.
    void listsChanged();
    [[nodiscard]] QCoro::Task<void> readUnavailableFirstPage();
    // A page of a list as its store asks for it, refused (as called off) when it is no longer current.
    [[nodiscard]] QCoro::Task<CursorPage<FeedPost>> readPosts(PageRequest request);
    [[nodiscard]] QCoro::Task<CursorPage<UnavailableBookmark>> readUnavailablePage(PageRequest request);
    [[nodiscard]] bool still(qint64 generation, const SessionIdentity &identity) const;
    void publish(BookmarkGroupDetailState next);

    BookmarkScreenLink m_link;
    const QString m_groupId;
    // After the link, so they go first.
    std::unique_ptr<PagedStore> m_posts;
    std::unique_ptr<PagedStore> m_unavailable;
    qint64 m_generation = 0;
    // The first reload ran: the stores load from then on.
    bool m_started = false;
    bool m_busy = false;
    std::optional<QString> m_seenUnfavoritePostId;
    std::optional<qint64> m_seenRevision;
    bool m_alive = true;
};
