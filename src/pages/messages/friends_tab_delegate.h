#pragma once

#include "components/common/painted_avatars.h"

#include <QPointer>
#include <QStyledItemDelegate>

class FriendsTabModel;
class ImageLoader;
struct FriendsTabStyle;

// Paints the rows of the friends tab (shortcut cards with their badges, loading rows, the error and empty states,
// letter headers and friend rows) and tells which area of a row a point is on. Avatars load through the loader
// and the row repaints once its picture arrives.
class FriendsTabDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Hit { none, row, avatar, retry };

    FriendsTabDelegate(FriendsTabModel *model, QWidget *view, QObject *parent = nullptr);

    void setImageLoader(ImageLoader *loader);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    [[nodiscard]] Hit hitAt(int row, const QRect &rowRect, const QPoint &point) const;
    // What a count badge reads: the count below 100, else "99+"; empty for none or 0.
    [[nodiscard]] static QString badgeText(std::optional<qint64> count);

private:
    [[nodiscard]] QRect tileRect(const QRect &rowRect) const;
    [[nodiscard]] QRect retryRect(const QRect &rowRect) const;
    void paintShortcut(QPainter &painter, const QRect &rect, int row) const;
    void paintFriend(QPainter &painter, const QRect &rect, int row) const;
    void paintState(QPainter &painter, const QRect &rect, int row) const;
    void paintLoading(QPainter &painter, const QRect &rect) const;
    void paintGroupGlyph(QPainter &painter, const QRectF &box) const;

    FriendsTabModel *m_model;
    QPointer<QWidget> m_view;
    PaintedAvatars m_avatars;
};
