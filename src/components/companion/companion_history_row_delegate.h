#pragma once

#include "components/companion/companion_card_row.h"

#include <QString>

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

// One service segment of the history list as a card row: the product title with the status badge at its right, the
// agreed times, the agreed pay, the latest appeal's state in green, and the small outlined button "查看服务记录", whose
// click asks to open the segment.
class CompanionHistoryRowDelegate final : public CompanionCardRowDelegate {
    Q_OBJECT

public:
    static inline const QString kOpenText = QStringLiteral("查看服务记录");

    using CompanionCardRowDelegate::CompanionCardRowDelegate;

    [[nodiscard]] static CompanionCardRow cardOf(const CompanionHistoryRowContent &content);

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

protected:
    [[nodiscard]] std::optional<CompanionCardRow> cardAt(const QModelIndex &index) const override;
    [[nodiscard]] QString idAt(const QModelIndex &index) const override;
};
