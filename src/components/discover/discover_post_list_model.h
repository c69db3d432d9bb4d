#pragma once

#include "api/feed/feed_post.h"

#include <QAbstractListModel>
#include <QList>

#include <functional>

// The posts of one feed tab of the discover screen as item rows, in the roles of the paged lists (kind, key, the
// post) plus the ones the screen adds through setItemData (the feed card's content). A new list of the same posts
// changes the rows in place, a longer one that begins with the shown posts appends rows, anything else resets.
// setPosts marks every kept row changed (for content the screen adds from outside the posts); updatePosts marks
// only the kept rows whose post changed, so a page appended to a long list costs what the page holds.
class DiscoverPostListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using ItemData = std::function<QVariant(const FeedPost &post, int role)>;

    explicit DiscoverPostListModel(QObject *parent = nullptr);

    void setItemData(ItemData itemData) { m_itemData = std::move(itemData); }
    void setPosts(const QList<FeedPost> &posts);
    // As setPosts, but a kept row is marked changed only when its post differs, and the very list shown again
    // (an unchanged copy of it) changes nothing.
    void updatePosts(const QList<FeedPost> &posts);
    [[nodiscard]] const QList<FeedPost> &posts() const { return m_posts; }
    // Null outside the rows.
    [[nodiscard]] const FeedPost *postAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    // Takes the posts in; true when the rows were kept (same ids first), false when the model was reset.
    bool takePosts(const QList<FeedPost> &posts);

    QList<FeedPost> m_posts;
    ItemData m_itemData;
};
