#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

// What one order's card in the purchase history shows, all texts ready-made.
struct MembershipOrderHistoryCard final {
    QString orderId; // what a tap opens
    QString title;
    QString amountCaption; // "订单金额" or "免费试用"
    QString amount;
    QString channel;
    QString date;
    QString status;
    QColor statusColor;
};
Q_DECLARE_METATYPE(MembershipOrderHistoryCard)

// Looks of the order cards, in logical pixels.
struct MembershipOrderHistoryCardStyle final {
    QColor surface;
    QColor border;
    QColor pressHighlight;
    QColor chevron;
    QColor divider;
    QColor settled; // a delivered order without refund
    QColor stopped; // a closed, failed or revoked order, or one refunded
    QColor waiting; // anything still under way
    NuvoTextStyle title; // medium title
    NuvoTextStyle caption; // small body
    NuvoTextStyle amount; // large title
    NuvoTextStyle detail; // small body
    NuvoTextStyle status; // medium body; its colour is the card's
    int radius = 12;
    int padding = 16;
    int gap = 8; // between the blocks of a card
    int inlineGap = 8; // between texts side by side
    int cardGap = 12; // between two cards
    int chevronSize = 16;
    int maxWidth = 720;
    int sideInset = 16;

    [[nodiscard]] static const MembershipOrderHistoryCardStyle &standard();
};

// Paints the order cards of a list (no widget per row): the title with a small chevron, the amount caption and
// the amount (wrapping when narrow), channel and date, a divider, the status in its colour. A click anywhere on
// a card asks to open its order. Reads each row's card through the function it is given.
class MembershipOrderHistoryCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The card of a row; none for a row that is not an order's.
    using CardAt = std::function<std::optional<MembershipOrderHistoryCard>(const QModelIndex &index)>;

    explicit MembershipOrderHistoryCardDelegate(CardAt cardAt, QObject *parent = nullptr);

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where each text of a card sits in a row of that width.
    struct Layout {
        QRect card;
        QRect title;
        QRect chevron;
        QRect caption;
        QRect amount;
        QRect channel;
        QRect date;
        int divider = 0;
        QRect status;
    };
    [[nodiscard]] static Layout layoutFor(const QRect &row, const MembershipOrderHistoryCard &card);

Q_SIGNALS:
    void openRequested(const QString &orderId);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    CardAt m_cardAt;
};
