#pragma once

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

class ImageLoader;
struct AnnouncementSummary;

// Paints one announcement card: the cover (or the kind icon) in a rounded square, the unread dot and the title on
// one line, and up to two lines of summary. Covers come from the shared image loader and repaint when they arrive.
class AnnouncementTileDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit AnnouncementTileDelegate(ImageLoader *loader, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void coverArrived();

private:
    [[nodiscard]] QImage cover(const QString &url) const;

    QPointer<ImageLoader> m_loader;
    mutable QSet<QString> m_requested;
};
