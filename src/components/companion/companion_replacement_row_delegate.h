#pragma once

#include "components/companion/companion_card_row.h"

#include <QRect>
#include <QString>

struct CompanionReplacement;

// What one row of the replacement offers shows.
struct CompanionReplacementRowContent final {
    QString title; // the product title, "服务人员替换" when empty
    QString status; // companionReplacementStatus of the offer's status
    QString provider; // "新人员：" and the name, "待确认" when empty
    QString start; // companionTime of the start
    QString end; // "至 " and companionTime of the end
    QString handover; // for "ready" the note that the handover decides; else empty
    QString pay; // "本次承接报酬 ¥…" when the pay is known; else empty

    [[nodiscard]] static CompanionReplacementRowContent of(const CompanionReplacement &offer);
};

// One replacement offer as a card row: the title with the status badge at its right, the proposed staff member, the
// period in small type, the handover note in green, the pay, and the small outlined button "查看替换详情", whose click
// asks to open the offer.
class CompanionReplacementRowDelegate final : public CompanionCardRowDelegate {
    Q_OBJECT

public:
    static inline const QString kOpenText = QStringLiteral("查看替换详情");

    using CompanionCardRowDelegate::CompanionCardRowDelegate;

    [[nodiscard]] static CompanionCardRow cardOf(const CompanionReplacementRowContent &content);

    // Where each element of a row of this content sits.
    struct Layout {
        QRect card;
        QRect title;
        QRect badge;
        QRect provider;
        QRect start;
        QRect end;
        QRect handover;
        QRect pay;
        QRect button;
    };
    [[nodiscard]] static Layout layoutFor(const QRect &row, const CompanionReplacementRowContent &content);

protected:
    [[nodiscard]] std::optional<CompanionCardRow> cardAt(const QModelIndex &index) const override;
    [[nodiscard]] QString idAt(const QModelIndex &index) const override;
};
