#pragma once

#include "components/post/post_feed_card_content.h"

#include <QAbstractListModel>
#include <QList>

// The new creators' posts of the home tab, one feed card per post, for PostFeedCardDelegate. A new list of
// the same posts changes the rows that differ in place, so a follow or a like does not reset the list.
class HomeNewCreatorPostModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setCards(const QList<PostFeedCardContent> &cards);
    [[nodiscard]] const QList<PostFeedCardContent> &cards() const { return m_cards; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<PostFeedCardContent> m_cards;
};
