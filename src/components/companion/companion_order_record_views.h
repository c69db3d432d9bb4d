#pragma once

#include "api/companion/companion_order_record.h"
#include "components/common/nuvo_icons.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The views of a booking's payment, refund and dispute record: a hero (the status with its icon and the amount)
// and panels of fields and explanations. Every text of the service is plain text.

// "wechat" "微信支付", "alipay" "支付宝", anything else "支付渠道待核验" (exact match).
[[nodiscard]] QString companionChannelLabel(const QString &channel);
// What a payment's status (upper case) means for the buyer; scheduled is the booking's workflow.
[[nodiscard]] QString companionPaymentExplanation(const QString &status, bool scheduled);
// What a refund's status (upper case) means for the buyer.
[[nodiscard]] QString companionRefundExplanation(const QString &status);

// How a record's hero is coloured: success is dark green (tested first), warning amber, otherwise grey.
enum class CompanionRecordTone { neutral, success, warning };
[[nodiscard]] CompanionRecordTone companionPaymentTone(const QString &status);
[[nodiscard]] CompanionRecordTone companionRefundTone(const QString &status);
[[nodiscard]] CompanionRecordTone companionDisputeTone(const QString &status);

// What a record view calls back: a payment check, the payment a refund refunds.
struct CompanionOrderRecordActions final {
    bool querying = false;
    std::function<void()> queryPayment;
    std::function<void(const QString &paymentId)> openPayment;
};

// The record view of the record (its hero and its two panels) followed by the panel "所属订单".
[[nodiscard]] QWidget *companionOrderRecordContent(const CompanionOrderRecord &record, const CompanionOrderRecordActions &actions);

// A large round icon, the label under it and, when given, the amount in display size.
class CompanionRecordHero final : public QWidget {
    Q_OBJECT

public:
    CompanionRecordHero(const QString &label, NuvoIconShape icon, std::optional<qint64> amountMinor,
        CompanionRecordTone tone, QWidget *parent = nullptr);

    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] CompanionRecordTone tone() const { return m_tone; }

private:
    QString m_label;
    CompanionRecordTone m_tone;
};
