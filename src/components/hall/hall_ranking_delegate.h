#pragma once

#include "utils/instant.h"

#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class MessageTimelineImages;
class HallRankingListModel;
struct CreatorSummary;
struct HallActivity;

// Paints one ranked creator card: the rank (a medal above it for ranks 1 to 3, the card tinted in the rank's
// colour), the round avatar, the name with the first interest, the recent-login label, the counts, the intro or
// (under the recent-activity sort) the publishing activity with a link to the latest post, and the follow
// button. A click on the button, the link or anywhere else on the card is reported by creator id.
class HallRankingDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    // `now` gives the wall time the relative publish labels count from.
    HallRankingDelegate(MessageTimelineImages *images, std::function<Instant()> now, QObject *parent = nullptr);

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Below 10000 the number itself, else ten-thousands with exactly one decimal and "万" (12345: "1.2万").
    [[nodiscard]] static QString compactCount(qint64 count);
    // The activity lines of a card, in order (without the post link).
    [[nodiscard]] static QStringList activityLines(const HallActivity &activity, Instant now);

Q_SIGNALS:
    void creatorClicked(qint64 creatorId);
    void followClicked(qint64 creatorId);
    void postClicked(qint64 postId);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    struct Layout;
    [[nodiscard]] Layout layoutFor(const QRect &row, const QModelIndex &index) const;

    MessageTimelineImages *m_images;
    std::function<Instant()> m_now;
};
