/*
 * Turns status and event codes of the companion service into Chinese display texts. Each public
 * function passes its own table and its own fallback text to one shared lookup, which scans the
 * rows in order and returns the first match. The tables are constant and nothing else is kept
 * between calls, so calls may come in any order. A code that no row holds, the empty one included,
 * yields the fallback and not an error.
 */
#include "api/companion/companion_labels.h"

#include <iterator>

namespace {

// Both pointers refer to string literals, which live as long as the program and end in a zero. The
// lookup relies on that zero to find each text's length.
struct CompanionLabelRow {
    const char16_t *code;
    const char16_t *label;
};

// Letter case separates the two families here: "pending" gives "待审核", while "PENDING" has no row
// and falls back.
const CompanionLabelRow kCompanionStatusLabels[] = {
    { u"MATCHING", u"等待人员接单" },
    { u"CANDIDATE_HELD", u"待确认人员" },
    { u"AWAITING_PAYMENT", u"待付款" },
    { u"BOOKED", u"待出行" },
    { u"IN_SERVICE", u"服务中" },
    { u"AWAITING_COMPLETION", u"待确认完成" },
    { u"COMPLETED", u"已完成" },
    { u"CANCELLED", u"已取消" },
    { u"CLOSED", u"已关闭" },
    { u"PAYMENT_PENDING", u"付款结果确认中" },
    { u"pending", u"待审核" },
    { u"approved", u"已通过" },
    { u"rejected", u"未通过" },
    { u"suspended", u"已暂停" },
    { u"none", u"尚未申请" },
};

// Several codes occur in both cases with different texts: "PENDING" is "付款结果确认中" but "pending" is
// "处理中". Changing the case of a code before the lookup would therefore pick the wrong family.
const CompanionLabelRow kCompanionPaymentLabels[] = {
    { u"CREATED", u"待付款" },
    { u"PENDING", u"付款结果确认中" },
    { u"UNKNOWN", u"结果核验中" },
    { u"SUCCEEDED", u"支付已确认" },
    { u"SUCCESS", u"支付已确认" },
    { u"PAID", u"支付已确认" },
    { u"CLOSED", u"支付已关闭" },
    { u"FAILED", u"支付失败" },
    { u"pending", u"处理中" },
    { u"processing", u"处理中" },
    { u"submitted", u"已提交" },
    { u"succeeded", u"已完成" },
    { u"failed", u"失败" },
    { u"unknown", u"结果核验中" },
    { u"review", u"待审核" },
};

// Codes must be upper case in this table, because companionRefundStatus raises its argument before
// searching. A lower-case row would never match.
const CompanionLabelRow kCompanionRefundLabels[] = {
    { u"CREATED", u"退款申请已提交" },
    { u"SUBMITTED", u"退款申请已提交" },
    { u"ACCEPTED", u"退款已受理" },
    { u"PENDING", u"退款处理中" },
    { u"PROCESSING", u"退款处理中" },
    { u"UNKNOWN", u"退款结果核验中" },
    { u"SUCCEEDED", u"退款成功" },
    { u"SUCCESS", u"退款成功" },
    { u"FAILED", u"退款失败，待平台处理" },
    { u"RETRIED", u"已创建重试单" },
};

const CompanionLabelRow kCompanionEventLabels[] = {
    { u"created", u"预约已发布，等待接单" },
    { u"candidate_held", u"服务人员已接单，等待确认" },
    { u"candidate_accepted", u"已确认服务人员" },
    { u"candidate_rejected", u"已申请重新匹配人员" },
    { u"demand_revised", u"预约需求已更新" },
    { u"cancellation_requested", u"取消申请已提交" },
    { u"cancelled", u"预约已取消" },
    { u"zero_payment_confirmed", u"零实付预约已确认" },
    { u"payment_confirmed", u"付款已核验" },
    { u"service_start", u"已确认开始服务" },
    { u"service_end", u"已确认结束服务" },
    { u"completed", u"服务已完成" },
    { u"completed_after_confirmation_window", u"确认期结束，服务已完成" },
    { u"change_requested", u"行程变更已提出" },
    { u"change_committed", u"行程变更已生效" },
    { u"change_expired", u"行程变更已失效" },
    { u"replacement_offered", u"已提出人员替换方案" },
    { u"replacement_decided", u"人员替换确认已更新" },
    { u"replacement_expired", u"人员替换方案已失效" },
    { u"replacement_handover_completed", u"人员现场交接已完成" },
    { u"delegate_invited", u"现场联系人授权已发出" },
    { u"delegate_accepted", u"现场联系人已接受授权" },
    { u"delegate_rejected", u"现场联系人已拒绝授权" },
    { u"delegate_revoked", u"现场联系人授权已撤销" },
    { u"dispute_opened", u"售后申请已受理" },
    { u"dispute_resolved", u"售后处理已完成，请查看裁定说明" },
    { u"refund_succeeded", u"退款已成功" },
    { u"admin_fulfillment_verified", u"平台已核验履约记录" },
    { u"settlement_credited", u"服务收入已记账" },
    { u"hold_expired", u"人员保留期限已结束" },
    { u"segment_appeal", u"服务段申诉已提交" },
    { u"task_reviewed", u"平台处理记录已更新" },
};

// Texts differ from the status table for the same code: "approved" is "已审核" here and "已通过" there,
// so the tables can't be merged.
const CompanionLabelRow kCompanionBenefitLabels[] = {
    { u"available", u"可使用" },
    { u"locked", u"预约锁定中" },
    { u"used", u"已使用" },
    { u"cancelled", u"已撤销" },
    { u"pending_review", u"审核中" },
    { u"approved", u"已审核" },
    { u"rejected", u"未通过" },
    { u"credited", u"已入账" },
    { u"requested", u"申请中" },
    { u"processing", u"处理中" },
    { u"paid", u"已打款" },
    { u"failed", u"失败" },
    { u"unknown", u"结果核验中" },
    { u"verified", u"已核验" },
    { u"pending", u"待核验" },
    { u"active", u"活动进行中" },
    { u"resolved", u"已处理" },
};

// N is deduced from the array, so a table can gain rows without a count or an end marker to keep
// in step.
template<std::size_t N>
QString companionLookup(const CompanionLabelRow (&rows)[N], const QString &code, const char16_t *fallback)
{
    // The first match wins, so a second row with the same code would have no effect.
    for (const CompanionLabelRow &row : rows) {
        if (code == QStringView(row.code))
            return QString::fromUtf16(row.label);
    }
    return QString::fromUtf16(fallback);
}

} // namespace

QString companionStatusLabel(const QString &code)
{
    return companionLookup(kCompanionStatusLabels, code, u"状态更新中");
}

QString companionPaymentStatus(const QString &code)
{
    return companionLookup(kCompanionPaymentLabels, code, u"状态待核验");
}

QString companionRefundStatus(const QString &code)
{
    // For example "succeeded" becomes "SUCCEEDED" and gives "退款成功".
    return companionLookup(kCompanionRefundLabels, code.toUpper(), u"退款状态待核验");
}

QString companionEventLabel(const QString &code)
{
    return companionLookup(kCompanionEventLabels, code, u"预约状态已更新");
}

QString companionBenefitStatus(const QString &code)
{
    return companionLookup(kCompanionBenefitLabels, code, u"状态待核验");
}
