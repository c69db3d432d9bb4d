#pragma once

#include "utils/instant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct CompanionBooking;

// The progress panel of a booking: its heading, the step reached (none: a finished order shows no strip; -1
// marks no step), the dated facts in order, the after-sales notice and the notice for unsupported workflows.
struct CompanionOrderLifecycleLines final {
    static inline const QStringList kSteps { QStringLiteral("需求发布"), QStringLiteral("确认人员"),
        QStringLiteral("预约生效"), QStringLiteral("服务完成") };

    QString heading;
    std::optional<int> step;
    QStringList lines;
    bool openDispute = false;
    QString unsupported;

    // now decides whether a staff member is still held for the buyer.
    [[nodiscard]] static CompanionOrderLifecycleLines of(const CompanionBooking &booking, Instant now);
    friend bool operator==(const CompanionOrderLifecycleLines &, const CompanionOrderLifecycleLines &) = default;
};

// One row of the fee panel: a label and an amount in fen, written with a "-" when negative, larger when emphasised.
struct CompanionBookingCost final {
    QString label;
    qint64 minor = 0;
    bool negative = false;
    bool emphasised = false;

    // "¥" and the amount, "-" in front of a negative one.
    [[nodiscard]] QString amountText() const;
    friend bool operator==(const CompanionBookingCost &, const CompanionBookingCost &) = default;
};

// The fee panel: staff read only the agreed pay ("约定服务报酬 ¥..."), every other viewer the cost rows.
struct CompanionBookingFees final {
    QString providerIncome;
    QList<CompanionBookingCost> rows;

    [[nodiscard]] static CompanionBookingFees of(const CompanionBooking &booking);
    friend bool operator==(const CompanionBookingFees &, const CompanionBookingFees &) = default;
};
