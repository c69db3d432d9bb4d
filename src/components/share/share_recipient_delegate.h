#pragma once

#include "components/messages/message_timeline_images.h"

#include <QPointer>
#include <QStyledItemDelegate>

// Paints one recipient: a 40 by 40 avatar (rounded square for groups, round for people, an icon without a
// picture), the name in at most two lines, and a chevron; a recipient that cannot be used reads "群资料暂不可用"
// and, for a group, shows the reload icon instead of the chevron.
class ShareRecipientDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static inline const QString kUnavailableText = QStringLiteral("群资料暂不可用");

    explicit ShareRecipientDelegate(QObject *parent = nullptr);

    void setImages(MessageTimelineImages *images) { m_images = images; }

    // Where the reload icon of a row sits.
    [[nodiscard]] static QRect reloadRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPointer<MessageTimelineImages> m_images;
};
