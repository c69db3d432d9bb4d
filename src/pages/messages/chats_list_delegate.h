#pragma once

#include "pages/messages/chats_list_model.h"

#include <QStyledItemDelegate>

#include <functional>

class ConversationDeleteSwipe;
class MessageTimelineImages;
struct ChatGroupAvatarMember;

// Paints every row of the chats list itself: notice rows, conversation rows (avatar, unread badge, title, second
// line, time, pinned look, the delete action uncovered by a swipe) and the section's loading, error and empty
// views. The geometry helpers are shared with the view's hit tests.
class ChatsListDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using SwipeLookup = std::function<const ConversationDeleteSwipe *(const QString &keyValue)>;
    using NameLookup = std::function<QString(const ChatGroupAvatarMember &member)>;

    explicit ChatsListDelegate(MessageTimelineImages *images, QObject *parent = nullptr);

    void setSwipeLookup(SwipeLookup lookup) { m_swipes = std::move(lookup); }
    void setNameLookup(NameLookup lookup) { m_names = std::move(lookup); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // In the row's own rectangle.
    [[nodiscard]] static QRect avatarRect(const QRect &row);
    [[nodiscard]] static QRect deleteActionRect(const QRect &row);
    [[nodiscard]] static QRect retryButtonRect(const QRect &row);
    [[nodiscard]] static int rowHeight(ChatsListModel::Kind kind);

private:
    void paintNotice(QPainter &painter, const QRect &rect, const QModelIndex &index) const;
    void paintConversation(QPainter &painter, const QRect &rect, const ConversationRowContent &row,
        const ChatsListModel &model, const QModelIndex &index) const;
    void paintAvatar(QPainter &painter, const QRect &rect, const ConversationRowContent &row) const;
    void paintLoading(QPainter &painter, const QRect &rect) const;
    void paintState(QPainter &painter, const QRect &rect, ChatsListModel::Kind kind, const QString &errorText) const;

    MessageTimelineImages *m_images = nullptr;
    SwipeLookup m_swipes;
    NameLookup m_names;
};
