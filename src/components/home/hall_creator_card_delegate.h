#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class MessageTimelineImages;

// Paints a row of featured creators as HallCreatorCards, 12 px apart with the given side margins, from a
// model whose rows carry HallCreatorCardDelegate::ContentRole (a HallCreatorCardContent) and CreatorIdRole.
// A click on the follow button emits followClicked(), anywhere else on the card cardClicked().
class HallCreatorCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum Role { ContentRole = Qt::UserRole + 40, CreatorIdRole };

    // The pictures come from images, which must outlive the delegate (or be null: placeholders only).
    explicit HallCreatorCardDelegate(MessageTimelineImages *images, QObject *parent = nullptr);

    void setSideMargin(int margin) { m_sideMargin = margin; }
    void setSpacing(int spacing) { m_spacing = spacing; }

    // Where the card of that row sits inside the row's rectangle.
    [[nodiscard]] QRect cardRect(const QRect &row, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

Q_SIGNALS:
    void cardClicked(qint64 creatorId);
    void followClicked(qint64 creatorId);

private:
    QPointer<MessageTimelineImages> m_images;
    int m_sideMargin = 16;
    int m_spacing = 12;
};
