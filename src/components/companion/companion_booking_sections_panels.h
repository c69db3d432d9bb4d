#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
struct CompanionBooking;
struct CompanionChange;
struct CompanionPayment;
struct CompanionRefund;
template<class T> struct CompanionPage;

// The booking page's panels besides the sections: fees, meeting and contact, rules, payment records, refunds,
// changes, review and timeline. Each takes its content and calls the handler it is given for a tap.

using CompanionOpenRecord = std::function<void(const QString &id)>;

// "费用明细": the staff member's agreed pay, or the cost rows; compact (with large text on a narrow window)
// stacks each label above its amount.
[[nodiscard]] QWidget *companionBookingFeePanel(const CompanionBooking &booking, bool compact);
// "集合与联系"; messages is called by "服务沟通", shown only when the service allows the messages.
[[nodiscard]] QWidget *companionBookingMeetingPanel(const CompanionBooking &booking, std::function<void()> messages);
// "服务与退改规则", the rules and the booking number.
[[nodiscard]] QWidget *companionBookingRulesPanel(const CompanionBooking &booking);
// "付款记录": one row per attempt, opened by id.
[[nodiscard]] QWidget *companionBookingPaymentsPanel(const QList<CompanionPayment> &attempts, CompanionOpenRecord open);
// "退款进度": one row per refund, opened by id.
[[nodiscard]] QWidget *companionBookingRefundsPanel(const QList<CompanionRefund> &refunds, CompanionOpenRecord open);
// One panel per change of the page, opened by id; nothing at all without changes.
[[nodiscard]] QWidget *companionBookingChangesList(const CompanionPage<CompanionChange> &changes, CompanionOpenRecord open);
// "本单评价" and the review.
[[nodiscard]] QWidget *companionBookingReviewPanel(const CompanionBooking &booking);
// "预约记录": each event's Beijing time over its text.
[[nodiscard]] QWidget *companionBookingTimelinePanel(const CompanionBooking &booking);

// The texts of a payment row (title, subtitle), a refund row and a change row.
[[nodiscard]] QStringList companionPaymentRowTexts(const CompanionPayment &attempt);
[[nodiscard]] QStringList companionRefundRowTexts(const CompanionRefund &refund);
[[nodiscard]] QStringList companionChangeRowTexts(const CompanionChange &change);
// "微信支付", "支付宝", else "支付渠道待核验".
[[nodiscard]] QString companionPaymentChannelLabel(const QString &channel);
[[nodiscard]] QString companionChangeStatusText(const QString &status);
