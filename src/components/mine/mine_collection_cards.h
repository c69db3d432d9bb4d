#pragma once

#include "api/community/community_summary.h"
#include "api/creator/creator_summary.h"
#include "api/feed/feed_post.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>

class MineCardMedia;
class PostListActions;

// Paints the own-post rows of the collections: a white card with the author (avatar picture, name, relative
// time) and the post's kind pill, the title (two lines), the summary (three lines, line breaks joined), the image
// block (a lone image at most 240 px wide), the like and comment counts with their icons (as the interaction
// overlay shows them, a spinner while a like runs) and "来自 <community>" beside them, or under them when the
// line is too short. A click on the like flips it, on the comment opens the comments, on a tile opens the album;
// anywhere else opens the post (rowClicked).
class MinePostCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using Now = std::function<Instant()>;
    enum class Hit { none, card, media, like, comment };

    explicit MinePostCardDelegate(Now now, QObject *parent = nullptr);

    // The avatar pictures and image blocks (none: initials, no block) and the like and comment actions (none:
    // the fetched counts, a comment click opens the post); neither is owned.
    void setMedia(MineCardMedia *media);
    void setActions(PostListActions *actions);
    [[nodiscard]] PostListActions *actions() const;
    [[nodiscard]] Hit hitAt(const QRect &row, const FeedPost &post, const QPoint &point) const;

    // The content, else the preview, trimmed, with every run of blanks holding a line break made one space.
    [[nodiscard]] static QString summary(const FeedPost &post);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

Q_SIGNALS:
    void rowClicked(qint64 postId);

private:
    [[nodiscard]] FeedPost shown(const FeedPost &post) const;

    Now m_now;
    QPointer<MineCardMedia> m_media;
    QPointer<PostListActions> m_actions;
};

// Paints the followed-creator rows: the avatar letter, the name with the first main interest ("待补齐" when
// none), the follower and work counts and the "已关注" button (a spinner in it while the unfollow runs). A click
// on the button signals unfollowClicked, anywhere else rowClicked.
class MineCreatorRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit MineCreatorRowDelegate(QObject *parent = nullptr);

    // Creators whose unfollow runs.
    void setBusy(QSet<qint64> busy) { m_busy = std::move(busy); }
    [[nodiscard]] const QSet<qint64> &busy() const { return m_busy; }

    [[nodiscard]] static QString interestLabel(const CreatorSummary &creator);
    // "1.2万 粉丝  ·  12 作品".
    [[nodiscard]] static QString countsLine(const CreatorSummary &creator);
    [[nodiscard]] static QRect buttonRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

Q_SIGNALS:
    void rowClicked(qint64 creatorId);
    void unfollowClicked(qint64 creatorId);

private:
    QSet<qint64> m_busy;
};

// The rows of the communities list: a section label ("我创建的" with its count) or a community with its badge.
class MineCommunityRows final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { CommunityRole = Qt::UserRole + 1, BadgeRole, LabelRole, CountRole };

    struct Row {
        QString label; // a section label when not empty
        int count = 0;
        CommunitySummary community;
        QString badge;
    };

    explicit MineCommunityRows(QObject *parent = nullptr);

    // Created communities under "我创建的", then the joined ones not created under "我加入的"; a section without
    // communities has no label.
    void setCommunities(const QList<CommunitySummary> &created, const QList<CommunitySummary> &joined);
    [[nodiscard]] const QList<Row> &rows() const { return m_rows; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<Row> m_rows;
};

// Paints MineCommunityRows: the label as an accent bar, the bold title and the count; a community as a white card
// with its cover letter tile, the name, "N 成员  ·  M 条动态" over the creator's name, the badge pill and a
// chevron. A click on a community signals rowClicked.
class MineCommunityRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit MineCommunityRowDelegate(QObject *parent = nullptr);

    [[nodiscard]] static QString subtitle(const CommunitySummary &community);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

Q_SIGNALS:
    void rowClicked(qint64 communityId);
};
