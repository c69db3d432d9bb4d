/*
 * Serves feed cards to item views, one row per post. setCards() resets the model when the number,
 * ids or order of the posts change; otherwise it stores and announces just the rows whose cards
 * differ. data() hands out the whole card, or a plain text for display and accessibility.
 */
#include "components/home/home_new_creator_post_model.h"

#include "components/post/post_feed_card_delegate.h"

void HomeNewCreatorPostModel::setCards(const QList<PostFeedCardContent> &cards)
{
    bool samePosts = cards.size() == m_cards.size();
    // With lists of different length samePosts starts false and the loop does not run, so at(i)
    // stays within both.
    for (qsizetype i = 0; samePosts && i < cards.size(); ++i)
        samePosts = cards.at(i).post.id == m_cards.at(i).post.id;
    if (!samePosts) {
        beginResetModel();
        m_cards = cards;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (cards.at(i) == m_cards.at(i))
            continue;
        m_cards[i] = cards.at(i);
        const QModelIndex changed = index(int(i));
        Q_EMIT dataChanged(changed, changed);
    }
}

int HomeNewCreatorPostModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant HomeNewCreatorPostModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    const PostFeedCardContent &card = m_cards.at(index.row());
    if (role == PostFeedCardDelegate::ContentRole)
        return QVariant::fromValue(card);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return card.title.isEmpty() ? card.body : card.title;
    return {};
}
