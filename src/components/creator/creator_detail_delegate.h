#pragma once

#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

class Clock;
class CreatorDetailListModel;
class ImageLoader;
struct CreatorDetailRow;

// Paints the rows of a creator's posts and community tabs: pinned works, post tiles, the community guide card,
// community post tiles, the empty box, the load-more button and the end line. Pictures come through the shared
// loader; the view repaints when one arrives.
class CreatorDetailDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    CreatorDetailDelegate(CreatorDetailListModel *model, QWidget *view, const Clock &clock, QObject *parent = nullptr);

    // The app's feed card paints the post rows (the rows answering its content role) once given.
    void setCardDelegate(QStyledItemDelegate *cards) { m_cards = cards; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The button text of a load-more row.
    [[nodiscard]] static QString loadMoreText(const CreatorDetailRow &row);
    // The footer line of the community guide card.
    [[nodiscard]] static QString guideFooter(const CreatorDetailRow &row);

private:
    struct Layout;
    [[nodiscard]] Layout layout(const CreatorDetailRow &row, int width) const;
    void paintPicture(QPainter &painter, const QString &url, const QRect &box, bool round) const;

    CreatorDetailListModel *m_model;
    QPointer<QStyledItemDelegate> m_cards;
    QPointer<QWidget> m_view;
    const Clock &m_clock;
    mutable QPointer<ImageLoader> m_loader;
    mutable QSet<QString> m_requested;
};
