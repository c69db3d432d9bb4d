#pragma once

#include <QString>
#include <QStyledItemDelegate>

#include <optional>

struct CompanionServiceHistory;

// What one row of the service history shows.
struct CompanionHistoryRowContent final {
    QString title;
    QString status; // companionHistoryStatus of the segment's status
    QString start; // companionTime of the start
    QString end; // "至 " and companionTime of the end
    QString pay; // "本段约定报酬 ¥…"
    QString appeal; // "最近申诉：" and the first appeal's status label; empty without appeals

    [[nodiscard]] static CompanionHistoryRowContent of(const CompanionServiceHistory &segment);
};

// Paints one service segment of the history list (no widget per row) in a panel: the product title with the
// status badge at its right, the agreed times, the agreed pay, the latest appeal's state in green, and the small
// outlined button "查看服务记录", whose click asks to open the segment.
class CompanionHistoryRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static inline const QString kOpenText = QStringLiteral("查看服务记录");

    explicit CompanionHistoryRowDelegate(QObject *parent = nullptr);

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where each element of a row of this content sits.
    struct Layout {
        QRect card;
        QRect title;
        QRect badge;
        QRect start;
        QRect end;
        QRect pay;
        QRect appeal;
        QRect button;
    };
    [[nodiscard]] static Layout layoutFor(const QRect &row, const CompanionHistoryRowContent &content);

Q_SIGNALS:
    void openRequested(const QString &assignmentId);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
};
