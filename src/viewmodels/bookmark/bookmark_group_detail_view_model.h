#pragma once

#include "api/bookmark/bookmark_relation.h"
#include "api/bookmark/unavailable_bookmark.h"
#include "api/feed/feed_post.h"
#include "models/common/cursor_page.h"
#include "viewmodels/bookmark/bookmark_screen_link.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class BookmarkGroupController;
class BookmarkGroupRepository;
class FeedRepository;
class ProviderContainer;
struct BookmarkGroup;

// The bookmarks of one group as the detail page holds them.
struct BookmarkGroupDetailState final {
    QList<FeedPost> posts;
    QList<UnavailableBookmark> unavailable;
    std::optional<QString> cursor;
    bool hasMore = false;
    std::optional<QString> unavailableCursor;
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
// group, one at a time. The lists are read here; every group change is a command of the session's
// BookmarkGroupController, and a new snapshot revision or a completed un-favourite reads the lists again.
// Results that arrive after a newer reload, an account change or the page's end are dropped.
class BookmarkGroupDetailViewModel final : public QObject {
    Q_OBJECT

public:
    BookmarkGroupDetailViewModel(ProviderContainer &container, QString groupId, QObject *parent = nullptr);
    ~BookmarkGroupDetailViewModel() override;

    [[nodiscard]] const QString &groupId() const { return m_groupId; }
    [[nodiscard]] bool isCustom() const;
    [[nodiscard]] const BookmarkGroupDetailState &state() const { return m_state; }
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
    // The first page of the unavailable list, or the next one.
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
    [[nodiscard]] QCoro::Task<void> unfavorite(QString postId);

Q_SIGNALS:
    void changed();

private:
    void controllerChanged();
    void identityChanged();
    [[nodiscard]] QCoro::Task<CursorPage<FeedPost>> readPosts(std::optional<QString> cursor);
    [[nodiscard]] bool still(qint64 generation, const SessionIdentity &identity) const;
    void publish() { Q_EMIT changed(); }

    BookmarkScreenLink m_link;
    const QString m_groupId;
    std::shared_ptr<BookmarkGroupRepository> m_repository;
    std::shared_ptr<FeedRepository> m_feed;
    BookmarkGroupDetailState m_state;
    qint64 m_generation = 0;
    bool m_busy = false;
    std::optional<QString> m_seenUnfavoritePostId;
    std::optional<qint64> m_seenRevision;
    bool m_alive = true;
};
