#pragma once

#include "components/messages/message_timeline_images.h"

#include <QPointer>
#include <QStyledItemDelegate>

// Paints one result of the conversation search: the avatar, the name on one line with the time beside it, and
// the preview in at most two lines, cut with an ellipsis, the keyword bold in the accent colour.
class RecentMessageSearchPageDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit RecentMessageSearchPageDelegate(QObject *parent = nullptr);

    void setImages(MessageTimelineImages *images) { m_images = images; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPointer<MessageTimelineImages> m_images;
};
