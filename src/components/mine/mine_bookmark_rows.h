#pragma once

#include "api/bookmark/unavailable_bookmark.h"
#include "api/feed/feed_post.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

// What a bookmark row offers.
enum class MineBookmarkAction { open, organise, move, unfavorite, moveOut };

// One row of a bookmark group's lists: a bookmarked post, or a bookmark whose post can no longer be shown.
struct MineBookmarkRow final {
    enum class Kind { post, unavailable };
    Kind kind = Kind::post;
    FeedPost post;
    UnavailableBookmark item;
    bool selected = false; // the post whose actions are open
    bool moveEnabled = false;
    bool unfavoriteEnabled = false;

    [[nodiscard]] QString postId() const { return kind == Kind::post ? QString::number(post.id) : item.postId; }
    friend bool operator==(const MineBookmarkRow &, const MineBookmarkRow &) = default;
};

// The rows of one bookmark list, in order. A new list is told to the view as the rows it removes, inserts and
// changes (a page appended, a bookmark gone, a flag flipped), so the view keeps its place; only a new order
// resets it.
class MineBookmarkRows final : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int RowRole = Qt::UserRole + 1;

    explicit MineBookmarkRows(QObject *parent = nullptr);

    void setRows(const QList<MineBookmarkRow> &rows);
    [[nodiscard]] const QList<MineBookmarkRow> &rows() const { return m_rows; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    [[nodiscard]] bool applyInPlace(const QList<MineBookmarkRow> &rows);

    QList<MineBookmarkRow> m_rows;
};

class MineCardMedia;

// Paints the bookmark rows as white cards: a post shows its title (else its content or preview, two lines, bold),
// the author and the relative time, its image block (full width), then "整理收藏" (for the selected post "当前操作：" and its title) and, when
// selected, "移动到分组" and "取消收藏"; a bookmark that can no longer be shown says so and offers "移出分组，保留收藏"
// (when it is in a group) and "取消收藏". Disabled actions are drawn grey and do nothing. A click on an action
// signals it; a click on a tile opens the album; anywhere else on a post card opens the post.
class MineBookmarkRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using Now = std::function<Instant()>;
    struct Hit {
        MineBookmarkAction action = MineBookmarkAction::open;
        QString text;
        QRect rect;
        bool enabled = true;
    };

    explicit MineBookmarkRowDelegate(Now now, QObject *parent = nullptr);

    // The title, else the content, else the preview.
    [[nodiscard]] static QString headline(const FeedPost &post);
    // The image blocks of the posts (none: no block is shown); not owned.
    void setMedia(MineCardMedia *media);
    // The room left and right of each card in its row (a list centring its column in a wide window).
    void setInset(int inset) { m_inset = inset; }
    // The action links of the row laid out in the row's rectangle.
    [[nodiscard]] QList<Hit> actions(const QRect &row, const MineBookmarkRow &content) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

Q_SIGNALS:
    void activated(const QString &postId, MineBookmarkAction action);

private:
    // The image block of a post row in the row's rectangle (empty without one).
    [[nodiscard]] QRect mediaRect(const QRect &row, const MineBookmarkRow &content) const;

    Now m_now;
    QPointer<MineCardMedia> m_media;
    int m_inset = 0;
};
